#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct evp_md_ctx_st;

// MD5 (RFC 1321) through OpenSSL, digests as lower-case hex: the package check and the report
// signature use it. One object is one digest; any thread may use its own object.
class Md5 {
public:
    Md5();
    ~Md5();
    Md5(const Md5&) = delete;
    Md5& operator=(const Md5&) = delete;

    void Update(std::string_view bytes);
    std::string HexDigest();

    static std::string Hex(std::string_view bytes);
    // The digest of a file read in 1024-byte chunks; nothing when it cannot be opened or read,
    // with the platform's last error set.
    static std::optional<std::string> FileHex(const std::wstring& path);

private:
    struct ContextDeleter {
        void operator()(evp_md_ctx_st* context) const;
    };
    std::unique_ptr<evp_md_ctx_st, ContextDeleter> context_;
};
