/*
 * Loads an Ed25519 public key, from PEM text or from raw key bytes, into an owned OpenSSL key and
 * checks signatures with it. Both loaders end in FromKey, which reads the raw bytes back out of
 * the key and derives the key id from them. The same key therefore gets the same id whichever form
 * it came in.
 */
#include "util/PublisherKey.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <array>

#include "util/MessageDigest.h"

namespace {

constexpr std::string_view kPublicKeyBegin = "-----BEGIN PUBLIC KEY-----";

struct BioDeleter {
    void operator()(BIO* bio) const { BIO_free(bio); }
};

struct VerifyContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

}  // namespace

void PublisherKey::KeyDeleter::operator()(evp_pkey_st* key) const
{
    EVP_PKEY_free(key);
}

PublisherKey::PublisherKey(KeyPointer key) : key_(std::move(key)) {}
PublisherKey::~PublisherKey() = default;
PublisherKey::PublisherKey(PublisherKey&&) noexcept = default;
PublisherKey& PublisherKey::operator=(PublisherKey&&) noexcept = default;

std::optional<PublisherKey> PublisherKey::FromPem(std::string_view pem, std::string& error)
{
    // Text holding a private key is refused before any parsing, so it is never loaded.
    if (pem.find("PRIVATE KEY-----") != std::string_view::npos) {
        error = "a private key, where the public key is needed";
        return std::nullopt;
    }
    if (pem.find(kPublicKeyBegin) == std::string_view::npos) {
        error = "no \"" + std::string(kPublicKeyBegin) + "\" PEM block";
        return std::nullopt;
    }
    const std::unique_ptr<BIO, BioDeleter> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    KeyPointer key(bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!key) {
        error = "the PEM public key is damaged";
        return std::nullopt;
    }
    // A PEM block may carry any public-key type; only Ed25519 is accepted, matching FromRaw.
    if (EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) {
        error = "not an Ed25519 key";
        return std::nullopt;
    }
    return FromKey(std::move(key));
}

std::optional<PublisherKey> PublisherKey::FromRaw(std::string_view raw)
{
    if (raw.size() != kRawBytes) {
        return std::nullopt;
    }
    KeyPointer key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                               reinterpret_cast<const unsigned char*>(raw.data()), raw.size()));
    if (!key) {
        return std::nullopt;
    }
    return FromKey(std::move(key));
}

std::optional<PublisherKey> PublisherKey::FromKey(KeyPointer key)
{
    std::array<unsigned char, kRawBytes> raw{};
    std::size_t length = raw.size();
    // Fails unless the key yields exactly kRawBytes raw bytes.
    if (EVP_PKEY_get_raw_public_key(key.get(), raw.data(), &length) != 1 || length != raw.size()) {
        return std::nullopt;
    }
    PublisherKey publisherKey(std::move(key));
    publisherKey.keyId_ = KeyIdOf(std::string_view(reinterpret_cast<const char*>(raw.data()), raw.size()));
    return publisherKey;
}

std::string PublisherKey::KeyIdOf(std::string_view raw)
{
    MessageDigest sha256(MessageDigest::Algorithm::Sha256);
    sha256.Update(raw);
    // The id is the first kKeyIdDigits lower-case hex digits of the SHA-256 of the raw key.
    return sha256.HexDigest().substr(0, kKeyIdDigits);
}

bool PublisherKey::Verifies(std::string_view message, std::string_view signature) const
{
    // A signature of the wrong length is refused before any OpenSSL call.
    if (signature.size() != kSignatureBytes) {
        return false;
    }
    const std::unique_ptr<EVP_MD_CTX, VerifyContextDeleter> context(EVP_MD_CTX_new());
    // No digest is passed, because Ed25519 hashes the message itself and is verified in one call
    // over the whole message.
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key_.get()) != 1) {
        return false;
    }
    // Only a result of exactly 1 counts; 0 for a bad signature and negative errors both give
    // false.
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                            reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}
