#include "sign/SigningKey.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <stdexcept>

#include "util/PublisherKey.h"

namespace sign {
namespace {

constexpr std::string_view kPrivateKeyBegin = "-----BEGIN PRIVATE KEY-----";

struct BioDeleter {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
using BioPointer = std::unique_ptr<BIO, BioDeleter>;

struct SignContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

std::string Contents(BIO* bio)
{
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<std::size_t>(length));
}

}  // namespace

void SigningKey::KeyDeleter::operator()(evp_pkey_st* key) const
{
    EVP_PKEY_free(key);
}

SigningKey::SigningKey(KeyPointer key) : key_(std::move(key)), keyId_(PublicKey().KeyId()) {}

SigningKey::~SigningKey() = default;
SigningKey::SigningKey(SigningKey&&) noexcept = default;
SigningKey& SigningKey::operator=(SigningKey&&) noexcept = default;

SigningKey SigningKey::Generate()
{
    KeyPointer key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
    if (!key) {
        throw std::runtime_error("OpenSSL cannot make an Ed25519 key");
    }
    return SigningKey(std::move(key));
}

std::optional<SigningKey> SigningKey::FromPem(std::string_view pem, std::string& error)
{
    if (pem.find("-----BEGIN PUBLIC KEY-----") != std::string_view::npos) {
        error = "a public key; signing needs the private key";
        return std::nullopt;
    }
    if (pem.find(kPrivateKeyBegin) == std::string_view::npos) {
        error = "no \"" + std::string(kPrivateKeyBegin) + "\" PEM block (an unencrypted PKCS #8 key)";
        return std::nullopt;
    }
    const BioPointer bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    // No password callback: an encrypted key fails here instead of prompting.
    KeyPointer key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, const_cast<char*>("")) : nullptr);
    if (!key) {
        error = "the PEM private key is damaged";
        return std::nullopt;
    }
    if (EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) {
        error = "not an Ed25519 key";
        return std::nullopt;
    }
    return SigningKey(std::move(key));
}

std::string SigningKey::PrivatePem() const
{
    const BioPointer bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), key_.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1) {
        throw std::runtime_error("OpenSSL cannot write the private key");
    }
    return Contents(bio.get());
}

std::string SigningKey::PublicPem() const
{
    const BioPointer bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_PUBKEY(bio.get(), key_.get()) != 1) {
        throw std::runtime_error("OpenSSL cannot write the public key");
    }
    return Contents(bio.get());
}

PublisherKey SigningKey::PublicKey() const
{
    std::string error;
    std::optional<PublisherKey> key = PublisherKey::FromPem(PublicPem(), error);
    if (!key) {
        throw std::runtime_error("the Ed25519 key's public half does not load: " + error);
    }
    return std::move(*key);
}

std::string SigningKey::Sign(std::string_view message) const
{
    const std::unique_ptr<EVP_MD_CTX, SignContextDeleter> context(EVP_MD_CTX_new());
    std::string signature(PublisherKey::kSignatureBytes, '\0');
    std::size_t length = signature.size();
    if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key_.get()) != 1 ||
        EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1 ||
        length != signature.size()) {
        throw std::runtime_error("OpenSSL cannot sign");
    }
    return signature;
}

}  // namespace sign
