#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "nettool/DnsMessage.h"
#include "text/StringUtils.h"

namespace {

constexpr std::size_t kMaxNameText = 126;

// The name a query carries for `host`: its non-empty "."-separated parts joined by ".".
std::string QuestionName(std::string_view host)
{
    std::string name;
    for (const std::string& label : Split(std::string(host), ".")) {
        if (!label.empty()) {
            name += name.empty() ? label : "." + label;
        }
    }
    return name;
}

void CheckName(std::span<const std::uint8_t> message, std::size_t offset)
{
    std::size_t after = offset;
    const auto name = DecodeDnsName(message, after);
    if (name && (after > message.size() || after <= offset || name->size() > kMaxNameText)) {
        std::abort();
    }
}

}  // namespace

// Replies come from whatever answers on the name server's port. Whatever the reply, reading it
// stays inside the datagram, ends, and yields names no longer than a name may be. The query
// the program sends for a host decodes back to that host.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> message(data, size);
    if (size >= 2) {
        IsAcceptableDnsReply(message, static_cast<std::uint16_t>(data[0] | data[1] << 8));
        CheckName(message, data[0] % size);
    }
    if (const auto answer = ParseDnsReply(message)) {
        for (const std::string& alias : answer->aliases) {
            if (alias.size() > kMaxNameText) {
                std::abort();
            }
        }
        answer->AddressText();
    }

    const std::string_view host(reinterpret_cast<const char*>(data), size);
    const auto query = BuildDnsQuery(0x1234, host);
    if (!query) {
        return 0;
    }
    std::size_t offset = 12;
    const auto decoded = DecodeDnsName(*query, offset);
    const std::string expected = QuestionName(host);
    const bool fits = expected.size() <= kMaxNameText;
    if (decoded.has_value() != fits || (decoded && (*decoded != expected || offset != query->size() - 4))) {
        std::abort();
    }
    return 0;
}
