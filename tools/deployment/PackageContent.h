#pragma once

#include "deployment/Content.h"

#include <filesystem>
#include <string>

namespace deployment {

// The package as served: the real executable followed by padding up to the chosen size
// (the program still runs; the loader never reads past its own segments). The padding is a
// fixed pseudo-random pattern whose period (a prime) is no multiple of any block size, so a
// block written at the wrong offset changes the MD5. Only the real bytes and one period are
// kept in memory, whatever the size. A `trailer` given takes the last bytes of the padding
// (or follows the executable when there is too little), so that a mark the program looks for at
// the end of its own image is there (the sample package's exit-code mark).
class PackageContent final : public Content {
public:
    // `paddedSize` 0 or below the real size serves the executable (and trailer) as it is. A
    // `head` given comes before the executable (an MD5 collision block: such a package does not
    // run, but it has a twin of the same MD5 and size).
    PackageContent(const std::filesystem::path& executable, std::uint64_t paddedSize, std::string trailer = {},
                   const std::string& head = {});

    std::uint64_t Size() const override { return size_; }
    std::string_view View(std::uint64_t offset, std::size_t maxLength) const override;

    const std::string& Md5() const { return md5_; }
    const std::string& Sha256() const { return sha256_; }
    void WriteTo(const std::filesystem::path& path) const;

    static constexpr std::size_t kLargestView = 1 << 20;

private:
    std::string realBytes_;
    std::string trailer_;
    std::string pattern_;
    std::uint64_t size_ = 0;
    std::string md5_;
    std::string sha256_;
};

}  // namespace deployment
