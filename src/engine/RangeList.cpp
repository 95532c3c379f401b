/*
 * Keeps the ranges in a vector sorted by start and pairwise disjoint, since AddRange unites every
 * overlapping range before inserting. RemoveRange keeps both properties while trimming, deleting
 * or splitting ranges. IsClearUpTo and CountUpTo only read the prefix [0, limit]. Ranges that
 * merely touch, such as [0,9] and [10,19], stay separate, because every overlap test is strict.
 */
#include "engine/RangeList.h"

#include <algorithm>

bool RangeList::AddRange(std::int64_t s, std::int64_t e)
{
    if (s > e) {
        return false;
    }
    // Example: with [0,99] held, adding [10,20] is refused and nothing changes.
    const bool covered = std::any_of(ranges_.begin(), ranges_.end(),
                                     [s, e](const ByteRange& r) { return r.start <= s && r.end >= e; });
    if (covered) {
        return false;
    }
    ByteRange united{s, e};
    // Each overlapping range is absorbed and widens the union. With [0,9] and [20,29] held, adding
    // [5,25] removes both and leaves [0,29].
    std::erase_if(ranges_, [&united](const ByteRange& r) {
        if (r.end < united.start || r.start > united.end) {
            return false;
        }
        united.start = std::min(united.start, r.start);
        united.end = std::max(united.end, r.end);
        return true;
    });
    // In order, so that the first range stays the lowest free one when a range comes back
    // (a block that failed its hash).
    ranges_.insert(std::upper_bound(ranges_.begin(), ranges_.end(), united,
                                    [](const ByteRange& a, const ByteRange& b) { return a.start < b.start; }),
                   united);
    return true;
}

bool RangeList::RemoveRange(std::int64_t s, std::int64_t e)
{
    if (s > e) {
        return false;
    }
    bool changed = false;
    // i advances only past a range that stays; after an erase the next range has moved into slot
    // i.
    for (std::size_t i = 0; i < ranges_.size();) {
        ByteRange& r = ranges_[i];
        if (r.end < s || r.start > e) {
            ++i;
            continue;
        }
        changed = true;
        if (r.start >= s && r.end <= e) {
            ranges_.erase(ranges_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (r.start >= s) {
            // The range starts inside [s, e], so only its tail beyond e survives.
            r.start = e + 1;
        } else if (r.end <= e) {
            r.end = s - 1;
        } else {
            // The range reaches past both ends, so it is split in two. For [0,99] minus [10,19]
            // the result is [0,9] and [20,99]. Because ranges are disjoint, no other range can
            // share a byte with [s, e], so the loop stops.
            const ByteRange after{e + 1, r.end};
            r.end = s - 1;
            ranges_.insert(ranges_.begin() + static_cast<std::ptrdiff_t>(i) + 1, after);
            break;
        }
        ++i;
    }
    return changed;
}

bool RangeList::IsClearUpTo(std::int64_t limit) const
{
    // A range starting at or below limit has at least that first byte in the prefix.
    return std::none_of(ranges_.begin(), ranges_.end(), [limit](const ByteRange& r) { return r.start <= limit; });
}

std::int64_t RangeList::CountUpTo(std::int64_t limit) const
{
    std::int64_t count = 0;
    for (const ByteRange& r : ranges_) {
        if (r.start > limit) {
            continue;
        }
        // Example: range [5,20] with limit 10 counts 10 - 5 + 1 = 6 bytes.
        count += std::min(r.end, limit) - r.start + 1;
    }
    // Caps the total at the prefix length of limit + 1 bytes.
    return std::min(count, limit + 1);
}
