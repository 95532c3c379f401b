/*
 * Hashes a file once, feeding each chunk to both the MD5 and SHA-256 digests, and finalises them
 * only after a complete read.
 */
#include "util/FileDigests.h"

#include "util/MessageDigest.h"

std::optional<FileDigests> FileDigests::Of(const std::wstring& path)
{
    MessageDigest md5(MessageDigest::Algorithm::Md5);
    MessageDigest sha256(MessageDigest::Algorithm::Sha256);
    if (!MessageDigest::UpdateFromFile(path, {&md5, &sha256})) {
        return std::nullopt;
    }
    return FileDigests{md5.HexDigest(), sha256.HexDigest()};
}
