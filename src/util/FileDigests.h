#pragma once

#include <optional>
#include <string>

// The MD5 and the SHA-256 of one file, both from a single read of it: the package runs only
// when both match what the signed configuration names, as MD5 alone has practical collisions.
// A plain value; any thread may compute its own.
struct FileDigests {
    std::string md5;     // lower-case hex
    std::string sha256;  // lower-case hex

    // Nothing when the file cannot be opened or read, with the platform's last error set.
    static std::optional<FileDigests> Of(const std::wstring& path);
};
