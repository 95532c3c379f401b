#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "deployment/ByteRange.h"

namespace {

using deployment::ByteRange;

// The first byte says how many of the next bytes (up to 8, low byte first) make the
// resource's size, so that small and huge sizes are both near.
std::uint64_t TakeSize(std::string_view& input)
{
    if (input.empty()) {
        return 0;
    }
    std::size_t count = static_cast<unsigned char>(input.front()) % 9;
    input.remove_prefix(1);
    std::uint64_t size = 0;
    for (std::size_t i = 0; i < count && !input.empty(); ++i) {
        size |= static_cast<std::uint64_t>(static_cast<unsigned char>(input.front())) << (8 * i);
        input.remove_prefix(1);
    }
    return size;
}

}  // namespace

// Range headers come from any client of the local deployment. A served range lies inside the
// resource, the whole resource is its every byte, and a served range asked for in its plain
// "first-last" form resolves to itself.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::uint64_t resourceSize = TakeSize(input);
    const ByteRange range = ByteRange::Resolve(input, resourceSize);
    switch (range.kind) {
    case ByteRange::Kind::Whole:
        if (range.first != 0 || range.last != (resourceSize == 0 ? 0 : resourceSize - 1)) {
            std::abort();
        }
        break;
    case ByteRange::Kind::Unsatisfiable:
        if (!input.starts_with("bytes=")) {
            std::abort();
        }
        break;
    case ByteRange::Kind::Partial: {
        if (range.first > range.last || range.last >= resourceSize) {
            std::abort();
        }
        const std::string plain = "bytes=" + std::to_string(range.first) + "-" + std::to_string(range.last);
        const ByteRange again = ByteRange::Resolve(plain, resourceSize);
        if (again.kind != ByteRange::Kind::Partial || again.first != range.first || again.last != range.last) {
            std::abort();
        }
        break;
    }
    }
    return 0;
}
