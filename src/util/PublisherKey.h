#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct evp_pkey_st;

// An Ed25519 public key that configuration answers are checked against, with its key id: the
// first 16 hex digits (lower case) of the SHA-256 of the raw 32-byte public key, which the
// answer's [Signature] section names so that the right key of several is found. The owner holds
// it by value; it is immutable, so any thread may verify with it.
class PublisherKey {
public:
    static constexpr std::size_t kRawBytes = 32;
    static constexpr std::size_t kSignatureBytes = 64;
    static constexpr std::size_t kKeyIdDigits = 16;

    // A "-----BEGIN PUBLIC KEY-----" PEM holding an Ed25519 key; otherwise nothing, with the
    // reason in `error` (a private key, another kind of key, no PEM at all).
    static std::optional<PublisherKey> FromPem(std::string_view pem, std::string& error);
    // Exactly kRawBytes bytes, or nothing.
    static std::optional<PublisherKey> FromRaw(std::string_view raw);
    static std::string KeyIdOf(std::string_view raw);

    ~PublisherKey();
    PublisherKey(PublisherKey&&) noexcept;
    PublisherKey& operator=(PublisherKey&&) noexcept;

    const std::string& KeyId() const { return keyId_; }
    // Whether `signature` is this key's Ed25519 signature of exactly `message`.
    bool Verifies(std::string_view message, std::string_view signature) const;

private:
    struct KeyDeleter {
        void operator()(evp_pkey_st* key) const;
    };
    using KeyPointer = std::unique_ptr<evp_pkey_st, KeyDeleter>;

    explicit PublisherKey(KeyPointer key);
    static std::optional<PublisherKey> FromKey(KeyPointer key);

    KeyPointer key_;
    std::string keyId_;
};
