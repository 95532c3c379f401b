#pragma once

#include <cstdint>
#include <string>

// The values of the install configuration that the update module uses, and the checks they
// pass before any of them becomes a URL, a file name, a size or the package's expected hash.
// The answer comes from the network: a value that would climb out of the install directory,
// reach a local file through curl, make a sparse file of any size or leave the package
// unchecked is refused, and the whole answer with it.
//
// A plain value type; the update module fills it on the main thread.
struct ConfigurationValues {
    // A file name part may be this long at most: the package's temporary name adds its stem
    // and suffix around the version, and the whole must stay within a file name's 255 bytes.
    static constexpr std::size_t kMaxNamePart = 200;
    static constexpr std::int64_t kMaxPackageSize = std::int64_t{64} << 30;

    std::wstring url;
    std::wstring murl;
    std::wstring size;
    std::wstring md5;
    std::wstring sha256;
    std::wstring version;
    std::wstring thirdCdnHost;
    std::wstring thirdCdnMinSpeed;
    std::wstring sslUrl;
    // The package's block list and the SHA-256 of the list itself; both or neither.
    std::wstring blockList;
    std::wstring blockListSha256;

    // Empty when every value can be used, else what is wrong, in words for the log and the user.
    // A signed answer must name the package's SHA-256 as well: MD5 alone can be matched by a
    // different file.
    std::wstring Problem(bool sha256Required) const;
    // The package's size; valid once Problem() is empty.
    std::int64_t PackageSize() const;
};
