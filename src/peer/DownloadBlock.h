#pragma once

#include <cstdint>

// What a download task hands one peer: a run of consecutive bytes of its data file, one block
// or, for a fast source, several blocks fetched by one request so that the source does not wait
// for a new request between them. The task cuts it from a free part of its gap list and owns it;
// the peer working on it points to it and counts what it has written. As the written bytes pass
// a block boundary the task takes the leading blocks off the run (`start` moves up, `completed`
// down), each completing as if it had been a request of its own.
struct DownloadBlock {
    std::int64_t start = 0;
    // Inclusive.
    std::int64_t end = 0;
    // Bytes written from `start` on, as the transport has reported them.
    std::uint32_t completed = 0;
    // The tick count when the task handed it out, for the peer's block rate.
    std::uint32_t handedOutTick = 0;
    // Where the run began when it was handed out, for the peer's block rate.
    std::int64_t handedOutStart = 0;
    // The size of the blocks the run is made of; 0 when the run is one block that completes
    // only with the request.
    std::int64_t blockBytes = 0;

    std::int64_t Length() const { return end - start + 1; }
    // A block boundary lies within the written bytes, before the run's end.
    bool HasWrittenLeadingBlocks() const
    {
        return blockBytes > 0 && static_cast<std::int64_t>(completed) >= blockBytes &&
               static_cast<std::int64_t>(completed) < Length();
    }
};
