#pragma once

#include <cstdint>
#include <string_view>

namespace deployment {

// What a Range header asks of a resource of `size` bytes. Single ranges "a-b", "a-" and
// "-n" are served; a header that is absent, malformed, not in bytes or names several ranges
// is ignored (the whole resource, as a server may do); a range starting past the end cannot
// be satisfied (416).
struct ByteRange {
    enum class Kind { Whole, Partial, Unsatisfiable };

    Kind kind = Kind::Whole;
    std::uint64_t first = 0;
    std::uint64_t last = 0;  // inclusive

    static ByteRange Resolve(std::string_view header, std::uint64_t size);
};

}  // namespace deployment
