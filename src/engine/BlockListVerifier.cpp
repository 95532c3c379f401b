/*
 * Keeps, for each block of a shared block list, whether its bytes on disk have matched and which
 * sources wrote into it. OnRangeWritten and VerifyWritten check only blocks that no gap overlaps
 * any more. Both read those blocks into the reused buffer_ and return failures as BadBlock records
 * built by Bad, which hands over the block's writers. AddUnverified turns the same verified_ flags
 * back into byte ranges, which the task adds to the missing ranges it saves.
 */
#include "engine/BlockListVerifier.h"

#include <algorithm>

#include "platform/File.h"

// Both per-block vectors are sized once from the list, so every index used later must be below
// Count(); the list is dereferenced here and must not be null.
BlockListVerifier::BlockListVerifier(std::shared_ptr<const BlockList> list)
    : list_(std::move(list)), verified_(list_->Count(), false), writers_(list_->Count())
{
}

std::vector<BlockListVerifier::BadBlock> BlockListVerifier::OnRangeWritten(std::int64_t start, std::int64_t end,
                                                                           const std::wstring& source,
                                                                           const RangeList& gaps,
                                                                           platform::File& dataFile)
{
    std::vector<BadBlock> bad;
    // The last block is clamped to the list's final index, so a range running past the list still
    // ends the loop inside the vectors.
    const std::size_t last = std::min(list_->BlockAt(end), list_->Count() - 1);
    for (std::size_t index = list_->BlockAt(start); index <= last; ++index) {
        auto& writers = writers_[index];
        // A source is listed once per block however many ranges it writes there, so two entries
        // mean the block holds bytes from two sources.
        if (std::find(writers.begin(), writers.end(), source) == writers.end()) {
            writers.push_back(source);
        }
        if (verified_[index] || !IsWritten(index, gaps)) {
            continue;
        }
        if (Verify(index, dataFile)) {
            // A matched block drops its writers, since verified_ now keeps it out of every later
            // check.
            writers.clear();
            continue;
        }
        bad.push_back(Bad(index));
    }
    return bad;
}

std::vector<BlockListVerifier::BadBlock> BlockListVerifier::VerifyWritten(const RangeList& gaps,
                                                                          platform::File& dataFile)
{
    std::vector<BadBlock> bad;
    for (std::size_t index = 0; index < list_->Count(); ++index) {
        if (!verified_[index] && IsWritten(index, gaps) && !Verify(index, dataFile)) {
            bad.push_back(Bad(index));
        }
    }
    return bad;
}

void BlockListVerifier::AddUnverified(RangeList& missing) const
{
    for (std::size_t index = 0; index < list_->Count(); ++index) {
        if (!verified_[index]) {
            // BlockEnd is exclusive and RangeList ranges are inclusive, hence the minus one: a
            // block [4096, 8192) adds 4096-8191.
            missing.AddRange(list_->BlockBegin(index), list_->BlockEnd(index) - 1);
        }
    }
}

bool BlockListVerifier::IsWritten(std::size_t index, const RangeList& gaps) const
{
    const std::int64_t begin = list_->BlockBegin(index);
    const std::int64_t end = list_->BlockEnd(index) - 1;
    // A block counts as written only when no gap overlaps its inclusive span; a gap covering a
    // single byte of it keeps the block pending.
    return std::none_of(gaps.Ranges().begin(), gaps.Ranges().end(),
                        [begin, end](const ByteRange& gap) { return gap.start <= end && gap.end >= begin; });
}

bool BlockListVerifier::Verify(std::size_t index, platform::File& dataFile)
{
    const std::int64_t begin = list_->BlockBegin(index);
    buffer_.resize(static_cast<std::size_t>(list_->BlockEnd(index) - begin));
    std::uint64_t position = 0;
    std::size_t read = 0;
    // A failed seek, a failed read or a short read returns false without setting verified_, so the
    // caller reports the block as bad.
    if (!dataFile.Seek(begin, platform::SeekOrigin::Begin, position) ||
        !dataFile.Read(buffer_.data(), buffer_.size(), read) || read != buffer_.size()) {
        return false;
    }
    verified_[index] = list_->Matches(index, buffer_);
    return verified_[index];
}

BlockListVerifier::BadBlock BlockListVerifier::Bad(std::size_t index)
{
    // The writers are moved into the report and the entry cleared, leaving an empty list for the
    // block's next writers.
    BadBlock bad{index, list_->BlockBegin(index), list_->BlockEnd(index) - 1, std::move(writers_[index])};
    writers_[index].clear();
    return bad;
}
