#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "util/PublisherKey.h"

struct evp_pkey_st;

namespace sign {

// A publisher's Ed25519 private key: it signs configuration answers, and hands out its public
// half for the installer's build. Its key id is the one PublisherKey derives from that public
// half, so the answer names the key the installer looks up. Held by value by the tool or the
// deployment; signing does not change it, so any thread may sign.
class SigningKey {
public:
    static SigningKey Generate();
    // A "-----BEGIN PRIVATE KEY-----" PEM (PKCS #8, unencrypted) of an Ed25519 key; otherwise
    // nothing, with the reason in `error` (a public key, another kind of key, no PEM at all).
    static std::optional<SigningKey> FromPem(std::string_view pem, std::string& error);

    ~SigningKey();
    SigningKey(SigningKey&&) noexcept;
    SigningKey& operator=(SigningKey&&) noexcept;

    std::string PrivatePem() const;
    std::string PublicPem() const;
    PublisherKey PublicKey() const;
    const std::string& KeyId() const { return keyId_; }
    // The 64-byte Ed25519 signature of `message`.
    std::string Sign(std::string_view message) const;

private:
    struct KeyDeleter {
        void operator()(evp_pkey_st* key) const;
    };
    using KeyPointer = std::unique_ptr<evp_pkey_st, KeyDeleter>;

    explicit SigningKey(KeyPointer key);

    KeyPointer key_;
    std::string keyId_;
};

}  // namespace sign
