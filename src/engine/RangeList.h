#pragma once

#include <cstdint>
#include <vector>

// Inclusive byte offsets.
struct ByteRange {
    std::int64_t start = 0;
    std::int64_t end = 0;

    std::int64_t Length() const { return end - start + 1; }
    bool operator==(const ByteRange&) const = default;
};

// An ordered list of byte ranges: a download task's gap list (the bytes not yet downloaded)
// and the views derived from it. Ranges that merely touch are kept apart. A plain value; the
// owner's thread only.
class RangeList {
public:
    // Refused (false) when s > e or one range already holds all of [s, e]. Otherwise every range
    // sharing a byte with [s, e] is united with it and the union is inserted in order of start.
    bool AddRange(std::int64_t s, std::int64_t e);
    // Cuts [s, e] out of every range, in list order. Returns whether anything changed.
    bool RemoveRange(std::int64_t s, std::int64_t e);
    // No range has a byte at or below `limit`.
    bool IsClearUpTo(std::int64_t limit) const;
    // The bytes of all ranges within [0, limit], at most limit + 1.
    std::int64_t CountUpTo(std::int64_t limit) const;
    void Clear() { ranges_.clear(); }

    bool Empty() const { return ranges_.empty(); }
    const std::vector<ByteRange>& Ranges() const { return ranges_; }

private:
    std::vector<ByteRange> ranges_;
};
