#pragma once

#include <memory>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace SkinUI {

// The bytes of a skin file, or the fixed text of why it could not be read ("Could not find
// ziped file", "File is empty", ...).
using SkinFileResult = std::variant<std::string, std::wstring>;

inline constexpr std::size_t kMaxSkinFileSize = 4194304;

// A zip archive of skin files, read from a block of memory it keeps (the archive compiled into
// the program) or from a file on disk. Files are found by their path inside the archive.
// Owned by the skin resources; main thread only.
class CSkinArchive {
public:
    static std::unique_ptr<CSkinArchive> FromMemory(std::span<const unsigned char> bytes);
    static std::unique_ptr<CSkinArchive> FromFile(const std::string& hostPath);
    ~CSkinArchive();
    CSkinArchive(const CSkinArchive&) = delete;
    CSkinArchive& operator=(const CSkinArchive&) = delete;

    SkinFileResult Read(const std::wstring& name) const;

private:
    CSkinArchive() = default;

    std::vector<unsigned char> memory_;
    std::string hostPath_;
};

// Reads a skin file from disk with the same limits.
SkinFileResult ReadSkinFileFromDisk(const std::string& hostPath);

}  // namespace SkinUI
