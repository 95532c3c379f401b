#pragma once

#include <cstdint>

// One block of a download task handed to one peer: the task cuts it from a free part of its gap
// list and owns it; the peer working on it points to it and counts what it has written.
struct DownloadBlock {
    std::int64_t start = 0;
    // Inclusive.
    std::int64_t end = 0;
    // Bytes written from `start` on, as the transport has reported them.
    std::uint32_t completed = 0;
    // The tick count when the task handed it out, for the peer's block rate.
    std::uint32_t handedOutTick = 0;

    std::int64_t Length() const { return end - start + 1; }
};
