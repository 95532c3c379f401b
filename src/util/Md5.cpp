#include "util/Md5.h"

#include <openssl/evp.h>

#include <array>
#include <stdexcept>

#include "platform/File.h"

void Md5::ContextDeleter::operator()(evp_md_ctx_st* context) const
{
    EVP_MD_CTX_free(context);
}

Md5::Md5() : context_(EVP_MD_CTX_new())
{
    if (!context_ || EVP_DigestInit_ex(context_.get(), EVP_md5(), nullptr) != 1) {
        throw std::runtime_error("MD5 is not available");
    }
}

Md5::~Md5() = default;

void Md5::Update(std::string_view bytes)
{
    EVP_DigestUpdate(context_.get(), bytes.data(), bytes.size());
}

std::string Md5::HexDigest()
{
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    EVP_DigestFinal_ex(context_.get(), digest.data(), &length);
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        hex += kDigits[digest[i] >> 4];
        hex += kDigits[digest[i] & 0x0f];
    }
    return hex;
}

std::string Md5::Hex(std::string_view bytes)
{
    Md5 md5;
    md5.Update(bytes);
    return md5.HexDigest();
}

std::optional<std::string> Md5::FileHex(const std::wstring& path)
{
    platform::File file;
    if (!file.Open(path, {platform::FileAccess::Read, platform::FileShare::ReadWrite, platform::FileCreation::OpenExisting})) {
        return std::nullopt;
    }
    Md5 md5;
    std::array<char, 1024> chunk{};
    for (;;) {
        std::size_t read = 0;
        if (!file.Read(chunk.data(), chunk.size(), read)) {
            return std::nullopt;
        }
        md5.Update(std::string_view(chunk.data(), read));
        if (read < chunk.size()) {
            return md5.HexDigest();
        }
    }
}
