#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/RangeList.h"
#include "util/BlockList.h"

namespace platform {
class File;
}

// Checks a download task's data file against the package's block list: each list block is
// hashed once all its bytes are written (out of the gap list), and a block stays "unverified"
// until it matched, so the meta file never claims a block that was not checked. It remembers
// which sources wrote into each block, so that a mismatch can be laid at the one source that
// wrote it; a block with bytes from two sources blames neither.
//
// Owned by its task (CDownloadTask), which calls it on the main thread only.
class BlockListVerifier {
public:
    struct BadBlock {
        std::size_t index = 0;
        std::int64_t start = 0;
        std::int64_t end = 0;                // inclusive
        std::vector<std::wstring> writers;  // the sources that wrote into it, this run
    };

    explicit BlockListVerifier(std::shared_ptr<const BlockList> list);

    // `source` wrote [start, end] and the task took it out of `gaps`: every list block it
    // touches that `gaps` no longer holds is read from `dataFile` and checked. The blocks that
    // failed are returned; their bytes belong back in the gap list.
    std::vector<BadBlock> OnRangeWritten(std::int64_t start, std::int64_t end, const std::wstring& source,
                                         const RangeList& gaps, platform::File& dataFile);
    // On resume: checks every written block (a meta file written without a list claims blocks
    // nobody checked; one written with it claims none that were not).
    std::vector<BadBlock> VerifyWritten(const RangeList& gaps, platform::File& dataFile);
    // Adds every block not verified yet to `missing`.
    void AddUnverified(RangeList& missing) const;

private:
    bool IsWritten(std::size_t index, const RangeList& gaps) const;
    // Reads block `index` and checks it; false on a mismatch or a failed read.
    bool Verify(std::size_t index, platform::File& dataFile);
    BadBlock Bad(std::size_t index);

    std::shared_ptr<const BlockList> list_;
    std::vector<bool> verified_;
    std::vector<std::vector<std::wstring>> writers_;
    std::string buffer_;
};
