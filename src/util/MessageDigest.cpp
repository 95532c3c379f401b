/*
 * Wraps an OpenSSL digest context. The constructor picks MD5 or SHA-256 and initialises it, Update
 * adds bytes, HexDigest finalises and encodes, and UpdateFromFile streams a file into several
 * digests at once.
 */
#include "util/MessageDigest.h"

#include <openssl/evp.h>

#include <array>
#include <stdexcept>

#include "platform/File.h"

namespace {

const EVP_MD* DigestOf(MessageDigest::Algorithm algorithm)
{
    return algorithm == MessageDigest::Algorithm::Md5 ? EVP_md5() : EVP_sha256();
}

}  // namespace

void MessageDigest::ContextDeleter::operator()(evp_md_ctx_st* context) const
{
    EVP_MD_CTX_free(context);
}

MessageDigest::MessageDigest(Algorithm algorithm) : context_(EVP_MD_CTX_new())
{
    // Construction throws rather than leave an object whose context could not be made or
    // initialised.
    if (!context_ || EVP_DigestInit_ex(context_.get(), DigestOf(algorithm), nullptr) != 1) {
        throw std::runtime_error("the message digest is not available");
    }
}

MessageDigest::~MessageDigest() = default;

void MessageDigest::Update(std::string_view bytes)
{
    EVP_DigestUpdate(context_.get(), bytes.data(), bytes.size());
}

std::string MessageDigest::HexDigest()
{
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    EVP_DigestFinal_ex(context_.get(), digest.data(), &length);
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        // High nibble first, so the byte 0x3c becomes "3c".
        hex += kDigits[digest[i] >> 4];
        hex += kDigits[digest[i] & 0x0f];
    }
    return hex;
}

bool MessageDigest::UpdateFromFile(const std::wstring& path, std::initializer_list<MessageDigest*> digests)
{
    platform::File file;
    // Sharing with writers lets a file that another handle still has open for writing be hashed.
    if (!file.Open(path, {platform::FileAccess::Read, platform::FileShare::ReadWrite, platform::FileCreation::OpenExisting})) {
        return false;
    }
    std::array<char, 1024> chunk{};
    for (;;) {
        std::size_t read = 0;
        if (!file.Read(chunk.data(), chunk.size(), read)) {
            return false;
        }
        for (MessageDigest* digest : digests) {
            digest->Update(std::string_view(chunk.data(), read));
        }
        // A short read marks the end. A file whose size is a multiple of 1024 ends on a further
        // read of 0 bytes, which adds nothing.
        if (read < chunk.size()) {
            return true;
        }
    }
}
