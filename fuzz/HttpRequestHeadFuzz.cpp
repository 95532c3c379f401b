/*
 * Fuzzes the request head parser. Any head it accepts must have a target that begins with its
 * path, and its Range field may read non-empty only when HasField finds it. The head is written
 * back out as a request line plus fields, and that text must parse to an equal head.
 */
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "deployment/HttpRequestHead.h"

namespace {

std::string Write(const deployment::HttpRequestHead& head)
{
    // Rebuilds the head with single spaces, one "name: value" line per field in stored order, and
    // a blank line that ends the head.
    std::string text = head.method + ' ' + head.target + ' ' + head.version + "\r\n";
    for (const auto& [name, value] : head.fields) {
        text += name + ": " + value + "\r\n";
    }
    return text + "\r\n";
}

bool Same(const deployment::HttpRequestHead& a, const deployment::HttpRequestHead& b)
{
    return a.method == b.method && a.target == b.target && a.version == b.version && a.fields == b.fields;
}

}  // namespace

// Request heads come from any client of the local deployment. A head that parses, written out
// again, parses to the same head.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto head = deployment::HttpRequestHead::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!head) {
        return 0;
    }
    const bool rangeWithoutField = !head->Field("Range").empty() && !head->HasField("Range");
    if (!head->target.starts_with(head->Path()) || rangeWithoutField) {
        std::abort();
    }
    // Called only so its code runs on every parsed head; its result is not checked.
    head->KeepAlive();
    const auto again = deployment::HttpRequestHead::Parse(Write(*head));
    if (!again || !Same(*again, *head)) {
        std::abort();
    }
    return 0;
}
