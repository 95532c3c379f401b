/*
 * Convenience wrappers that run one MD5 digest over a byte string or, through the shared chunked
 * file reader, over a file.
 */
#include "util/Md5.h"

std::string Md5::Hex(std::string_view bytes)
{
    Md5 md5;
    md5.Update(bytes);
    return md5.HexDigest();
}

std::optional<std::string> Md5::FileHex(const std::wstring& path)
{
    Md5 md5;
    if (!UpdateFromFile(path, {&md5})) {
        return std::nullopt;
    }
    return md5.HexDigest();
}
