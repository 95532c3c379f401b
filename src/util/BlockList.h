#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The package's per-block SHA-256 list, as the signed configuration names it (by URL and by
// the SHA-256 of the list itself). Text: the block size in bytes on the first line, then one
// lower- or upper-case hex SHA-256 per block in file order, the last block short. With it a
// source that serves wrong bytes of the right length costs one block instead of the whole
// download. Immutable once parsed; any thread may read it.
class BlockList {
public:
    // The engine's block: a list made for it verifies each engine block on its own.
    static constexpr std::int64_t kDefaultBlockSize = 1310720;
    // A list for the largest package (64 GiB in engine blocks) is about 3.4 MB.
    static constexpr std::size_t kMaxTextSize = std::size_t{4} << 20;

    // The list in `text` for a file of `fileSize` bytes, or nothing with the reason in `problem`
    // (for the log and the user): the text's SHA-256 is not `expectedSha256` (skipped when
    // empty), a line is not a block size or a hash, or the blocks do not cover the file exactly.
    static std::optional<BlockList> Parse(std::string_view text, std::string_view expectedSha256,
                                          std::int64_t fileSize, std::wstring& problem);
    // The list of `bytes` in blocks of `blockSize`, as Parse reads it.
    static std::string Describe(std::string_view bytes, std::int64_t blockSize = kDefaultBlockSize);

    std::int64_t BlockSize() const { return blockSize_; }
    std::int64_t FileSize() const { return fileSize_; }
    std::size_t Count() const { return hashes_.size(); }
    // The block holding byte `offset`.
    std::size_t BlockAt(std::int64_t offset) const { return static_cast<std::size_t>(offset / blockSize_); }
    std::int64_t BlockBegin(std::size_t index) const { return static_cast<std::int64_t>(index) * blockSize_; }
    std::int64_t BlockEnd(std::size_t index) const;
    // Whether `bytes` are block `index`'s bytes.
    bool Matches(std::size_t index, std::string_view bytes) const;
    // Whether `sha256Hex` (lower-case) is block `index`'s hash.
    bool HashMatches(std::size_t index, std::string_view sha256Hex) const { return hashes_[index] == sha256Hex; }

private:
    std::int64_t blockSize_ = kDefaultBlockSize;
    std::int64_t fileSize_ = 0;
    std::vector<std::string> hashes_;  // lower-case hex
};
