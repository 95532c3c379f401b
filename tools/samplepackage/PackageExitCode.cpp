/*
 * Writes and reads the exit-code mark: a newline, a fixed key, exactly three decimal digits and a
 * closing newline. Every mark therefore has one size, and the reader needs only the image's last
 * kMarkSize bytes.
 */
#include "samplepackage/PackageExitCode.h"

#include <cctype>
#include <fstream>
#include <stdexcept>
#include <string_view>

namespace samplepackage {
namespace {

constexpr std::string_view kMarkStart = "\nvnmini-sample-package-exit-code=";
constexpr std::size_t kDigits = 3;
constexpr std::size_t kMarkSize = kMarkStart.size() + kDigits + 1;

}  // namespace

std::string PackageExitCodeMark(int exitCode)
{
    if (exitCode < 0 || exitCode > 255) {
        throw std::invalid_argument("a package exit code runs from 0 to 255, not " + std::to_string(exitCode));
    }
    std::string digits = std::to_string(exitCode);
    // Left-pads to three digits, so 7 becomes "007" and the mark ends "=007\n".
    digits.insert(0, kDigits - digits.size(), '0');
    return std::string(kMarkStart) + digits + "\n";
}

std::optional<int> ReadPackageExitCodeMark(const std::filesystem::path& image)
{
    std::ifstream in(image, std::ios::binary | std::ios::ate);
    // The file is opened at its end, so tellg is its size; an image shorter than one mark cannot
    // carry it.
    if (!in || in.tellg() < static_cast<std::streamoff>(kMarkSize)) {
        return std::nullopt;
    }
    std::string tail(kMarkSize, '\0');
    in.seekg(-static_cast<std::streamoff>(kMarkSize), std::ios::end);
    if (!in.read(tail.data(), static_cast<std::streamsize>(tail.size())) || !tail.starts_with(kMarkStart) ||
        tail.back() != '\n') {
        return std::nullopt;
    }
    int code = 0;
    for (std::size_t i = kMarkStart.size(); i < kMarkStart.size() + kDigits; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(tail[i]))) {
            return std::nullopt;
        }
        code = code * 10 + (tail[i] - '0');
    }
    // Three digits reach 999, so the codes the writer refuses are refused here too.
    return code <= 255 ? std::optional<int>(code) : std::nullopt;
}

}  // namespace samplepackage
