#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

struct evp_md_ctx_st;

// A hash of bytes fed in pieces, through OpenSSL, with the digest as lower-case hex: MD5 for
// the package check and the report signature, SHA-256 for the package check from the signed
// configuration. One object is one digest; any thread may use its own object.
class MessageDigest {
public:
    enum class Algorithm { Md5, Sha256 };

    explicit MessageDigest(Algorithm algorithm);
    ~MessageDigest();
    MessageDigest(const MessageDigest&) = delete;
    MessageDigest& operator=(const MessageDigest&) = delete;

    void Update(std::string_view bytes);
    // Ends the digest: call it once.
    std::string HexDigest();

    // Feeds a file, read once in 1024-byte chunks, to every digest; false when it cannot be
    // opened or read, with the platform's last error set.
    static bool UpdateFromFile(const std::wstring& path, std::initializer_list<MessageDigest*> digests);

private:
    struct ContextDeleter {
        void operator()(evp_md_ctx_st* context) const;
    };
    std::unique_ptr<evp_md_ctx_st, ContextDeleter> context_;
};
