/*
 * Computes hex digests through OpenSSL's EVP interface. The same class runs MD5 by default, or
 * SHA-256 when built as Sha256. Bytes are fed in with Update, and the result is read once with
 * HexDigest.
 */
#include "deployment/Md5.h"

#include <openssl/evp.h>

#include <array>
#include <cstdio>
#include <stdexcept>

namespace deployment {

void Md5::ContextDeleter::operator()(evp_md_ctx_st* context) const
{
    EVP_MD_CTX_free(context);
}

Md5::Md5() : Md5(EVP_md5()) {}

Md5::Md5(const evp_md_st* algorithm) : context_(EVP_MD_CTX_new())
{
    // A failed allocation or an unavailable algorithm throws at construction, so later calls
    // always find an initialised context.
    if (!context_ || EVP_DigestInit_ex(context_.get(), algorithm, nullptr) != 1) {
        throw std::runtime_error("the digest is not available");
    }
}

Sha256::Sha256() : Md5(EVP_sha256()) {}

Md5::~Md5() = default;

void Md5::Update(std::string_view bytes)
{
    EVP_DigestUpdate(context_.get(), bytes.data(), bytes.size());
}

std::string Md5::HexDigest()
{
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    // Finalising ends the digest and the context is not reset, so each object yields one digest.
    EVP_DigestFinal_ex(context_.get(), digest.data(), &length);
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        std::array<char, 3> pair{};
        // Each byte becomes two lowercase hex digits, so MD5 yields 32 characters and SHA-256
        // yields 64. The third char holds snprintf's terminator.
        std::snprintf(pair.data(), pair.size(), "%02x", digest[i]);
        hex += pair.data();
    }
    return hex;
}

std::string Md5::Hex(std::string_view bytes)
{
    Md5 md5;
    md5.Update(bytes);
    return md5.HexDigest();
}

}  // namespace deployment
