#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "util/MessageDigest.h"

// MD5 (RFC 1321) through OpenSSL, digests as lower-case hex: the package check and the report
// signature use it. One object is one digest; any thread may use its own object.
class Md5 : public MessageDigest {
public:
    Md5() : MessageDigest(Algorithm::Md5) {}

    static std::string Hex(std::string_view bytes);
    // The digest of a file read in 1024-byte chunks; nothing when it cannot be opened or read,
    // with the platform's last error set.
    static std::optional<std::string> FileHex(const std::wstring& path);
};
