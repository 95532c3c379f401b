/*
 * Decides, byte by byte, where a source serves wrong data. Each view is served as a run over which
 * that decision stays the same, and every byte of a lying run is inverted.
 */
#include "deployment/LyingContent.h"

#include <algorithm>

namespace deployment {

bool LieRule::Lies(std::uint64_t offset) const
{
    if (every == 0) {
        return offset >= from;
    }
    // With blockSize 10 and every 3, offset 25 falls in block 2, and 2 % 3 == 2, so it lies.
    // Blocks 0 and 1 are honest.
    return (offset / blockSize) % every == every - 1;
}

std::uint64_t LieRule::NextChange(std::uint64_t offset) const
{
    if (every == 0) {
        // Once past `from` nothing changes any more, so the run may reach the end.
        return offset < from ? from : UINT64_MAX;
    }
    return (offset / blockSize + 1) * blockSize;
}

LyingContent::LyingContent(std::shared_ptr<const Content> honest, const LieRule& rule)
    : honest_(std::move(honest)), rule_(rule)
{
}

std::string_view LyingContent::View(std::uint64_t offset, std::size_t maxLength) const
{
    const std::uint64_t sameUpTo = rule_.NextChange(offset);
    // Capping the length at the next change keeps a view wholly honest or wholly lying.
    const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(maxLength, sameUpTo - offset));
    const std::string_view honest = honest_->View(offset, length);
    if (!rule_.Lies(offset)) {
        return honest;
    }
    // The inverted copy lives in lie_, so the view returned here is overwritten by the next View
    // call on this object.
    lie_.assign(honest);
    for (char& byte : lie_) {
        byte = static_cast<char>(~byte);
    }
    return lie_;
}

}  // namespace deployment
