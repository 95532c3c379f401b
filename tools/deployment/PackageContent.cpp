/*
 * Serves an executable padded to a chosen size without holding the padding in memory. The
 * constructor joins the head and the file into realBytes_, builds one repeating pattern, fixes the
 * total size and hashes the whole package through View. View maps any offset to one region (real
 * bytes, pattern or trailer) and never returns a span that crosses a region boundary. Callers
 * therefore loop, advancing by each view's size, and WriteTo uses the same loop to put the package
 * on disk.
 */
#include "deployment/PackageContent.h"

#include "deployment/Md5.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <utility>

namespace deployment {
namespace {

constexpr std::size_t kPatternPeriod = 1048573;

std::string ReadWholeFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read the package " + path.string());
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One period plus the largest view, so that any view of the padding is contiguous.
std::string MakePattern()
{
    std::mt19937 generator(20170309);
    std::string pattern(kPatternPeriod + PackageContent::kLargestView, '\0');
    for (std::size_t i = 0; i < kPatternPeriod; ++i) {
        pattern[i] = static_cast<char>(generator() & 0xFF);
    }
    // The first kLargestView bytes are copied past the period, so a view starting near the
    // period's end still reads contiguous pattern.
    std::copy_n(pattern.begin(), PackageContent::kLargestView, pattern.begin() + kPatternPeriod);
    return pattern;
}

}  // namespace

PackageContent::PackageContent(const std::filesystem::path& executable, std::uint64_t paddedSize, std::string trailer,
                               const std::string& head)
    : realBytes_(head + ReadWholeFile(executable)), trailer_(std::move(trailer)), pattern_(MakePattern())
{
    // The trailer never overlaps the real bytes: with 1000 real bytes, a 16-byte trailer and
    // paddedSize 500, the size is 1016 and the trailer directly follows the executable.
    size_ = std::max<std::uint64_t>(paddedSize, realBytes_.size() + trailer_.size());
    deployment::Md5 md5;
    deployment::Sha256 sha256;
    // Every view is non-empty while offset < size_, so the loop advances and ends; memory stays at
    // one pattern whatever the size.
    for (std::uint64_t offset = 0; offset < size_;) {
        const auto view = View(offset, kLargestView);
        md5.Update(view);
        sha256.Update(view);
        offset += view.size();
    }
    md5_ = md5.HexDigest();
    sha256_ = sha256.HexDigest();
}

std::string_view PackageContent::View(std::uint64_t offset, std::size_t maxLength) const
{
    if (offset >= size_) {
        return {};
    }
    const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(maxLength, size_ - offset));
    if (offset < realBytes_.size()) {
        return std::string_view(realBytes_).substr(offset, length);
    }
    const auto trailerStart = size_ - trailer_.size();
    if (offset >= trailerStart) {
        return std::string_view(trailer_).substr(offset - trailerStart, length);
    }
    // Padding byte k, counted from the end of the real bytes, is pattern byte k modulo the period.
    const auto patternOffset = (offset - realBytes_.size()) % kPatternPeriod;
    // The view stops at the trailer start, so it never mixes pattern and trailer bytes.
    const auto beforeTrailer = static_cast<std::size_t>(std::min<std::uint64_t>(length, trailerStart - offset));
    return std::string_view(pattern_).substr(patternOffset, std::min(beforeTrailer, kLargestView));
}

void PackageContent::WriteTo(const std::filesystem::path& path) const
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (std::uint64_t offset = 0; offset < size_ && out;) {
        const auto view = View(offset, kLargestView);
        out.write(view.data(), static_cast<std::streamsize>(view.size()));
        offset += view.size();
    }
    if (!out.flush()) {
        throw std::runtime_error("cannot write the package to " + path.string());
    }
    using std::filesystem::perms;
    // Adds execute bits for everyone and keeps the file's other permissions.
    std::filesystem::permissions(path, perms::owner_exec | perms::group_exec | perms::others_exec,
                                 std::filesystem::perm_options::add);
}

}  // namespace deployment
