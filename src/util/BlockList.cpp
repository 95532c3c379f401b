/*
 * Parses and checks a per-block SHA-256 list and builds one from bytes. Parse refuses an oversized
 * text, checks the whole text's hash when one is expected, then reads the block size line and one
 * hash per block, requiring exactly as many hashes as the file size needs. Hashes are stored
 * lower-case so Matches and HashMatches compare by plain equality. Describe writes the format
 * Parse reads, and BlockAt, BlockBegin and BlockEnd map between byte offsets and block indexes.
 */
#include "util/BlockList.h"

#include <algorithm>
#include <cctype>

#include "text/Format.h"
#include "util/MessageDigest.h"

namespace {

// The largest block a list may name: a block is verified from memory, so it must stay small.
constexpr std::int64_t kMaxBlockSize = std::int64_t{64} << 20;

std::string Sha256Hex(std::string_view bytes)
{
    MessageDigest digest(MessageDigest::Algorithm::Sha256);
    digest.Update(bytes);
    return digest.HexDigest();
}

std::string Lower(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower;
}

bool IsSha256Hex(std::string_view text)
{
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c); });
}

// The lines of `text`, each without its "\n" or "\r\n"; a last line without "\n" counts, an
// empty one after the last "\n" does not.
std::vector<std::string_view> Lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    // Each pass takes the text up to the next "\n" and drops one trailing "\r", so "a\r\nb" gives
    // "a" and "b".
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return lines;
}

}  // namespace

std::optional<BlockList> BlockList::Parse(std::string_view text, std::string_view expectedSha256,
                                          std::int64_t fileSize, std::wstring& problem)
{
    if (text.size() > kMaxTextSize) {
        problem = L"the block list is larger than 4 MiB";
        return std::nullopt;
    }
    // An empty expected hash skips this check; the expected one is lowered so either case matches.
    if (!expectedSha256.empty() && Sha256Hex(text) != Lower(expectedSha256)) {
        problem = L"the block list does not match BlockListSha256";
        return std::nullopt;
    }
    const std::vector<std::string_view> lines = Lines(text);
    // At most 9 digits keeps stoll far from overflow: the largest, 999999999, is then refused by
    // the range check.
    if (lines.empty() || lines[0].empty() || lines[0].size() > 9 ||
        !std::all_of(lines[0].begin(), lines[0].end(), [](unsigned char c) { return std::isdigit(c); })) {
        problem = L"the block list does not start with a block size";
        return std::nullopt;
    }
    BlockList list;
    list.blockSize_ = std::stoll(std::string(lines[0]));
    list.fileSize_ = fileSize;
    if (list.blockSize_ <= 0 || list.blockSize_ > kMaxBlockSize) {
        problem = FormatW(L"the block list's block size %lld is not from 1 byte to 64 MiB",
                          static_cast<long long>(list.blockSize_));
        return std::nullopt;
    }
    // Blocks are rounded up: a 3,000,000-byte file with 1,310,720-byte blocks gives 2,999,999 /
    // 1,310,720 = 2, plus 1, so 3 blocks; a 0-byte file needs none, so its list is the size line
    // alone.
    const std::int64_t blocks = fileSize <= 0 ? 0 : (fileSize - 1) / list.blockSize_ + 1;
    if (static_cast<std::int64_t>(lines.size() - 1) != blocks) {
        problem = FormatW(L"the block list names %lld blocks where Size needs %lld",
                          static_cast<long long>(lines.size() - 1), static_cast<long long>(blocks));
        return std::nullopt;
    }
    for (std::size_t line = 1; line < lines.size(); ++line) {
        if (!IsSha256Hex(lines[line])) {
            problem = FormatW(L"line %zu of the block list is not a SHA-256", line + 1);
            return std::nullopt;
        }
        list.hashes_.push_back(Lower(lines[line]));
    }
    return list;
}

std::string BlockList::Describe(std::string_view bytes, std::int64_t blockSize)
{
    std::string text = std::to_string(blockSize) + "\n";
    // blockSize must be positive, since the offset advances by it; empty bytes give the size line
    // alone.
    for (std::size_t offset = 0; offset < bytes.size(); offset += static_cast<std::size_t>(blockSize)) {
        text += Sha256Hex(bytes.substr(offset, static_cast<std::size_t>(blockSize))) + "\n";
    }
    return text;
}

std::int64_t BlockList::BlockEnd(std::size_t index) const
{
    // Clamped to the file size for the short last block: in the 3,000,000-byte example block 2
    // spans 2,621,440 to 3,000,000.
    return std::min(BlockBegin(index) + blockSize_, fileSize_);
}

bool BlockList::Matches(std::size_t index, std::string_view bytes) const
{
    // An index past the list is a mismatch rather than an out-of-range read.
    return index < hashes_.size() && Sha256Hex(bytes) == hashes_[index];
}
