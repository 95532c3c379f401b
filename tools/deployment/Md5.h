#pragma once

#include <memory>
#include <string>
#include <string_view>

struct evp_md_ctx_st;
struct evp_md_st;

namespace deployment {

// Incremental MD5 (or SHA-256) through OpenSSL, as lowercase hex. The deployment keeps its own
// rather than the installer's (src/util/MessageDigest): it is what the tests check the
// installer against, and an oracle that shared the installer's code would share its faults.
class Md5 {
public:
    Md5();
    ~Md5();
    Md5(const Md5&) = delete;
    Md5& operator=(const Md5&) = delete;

    void Update(std::string_view bytes);
    std::string HexDigest();

    static std::string Hex(std::string_view bytes);

protected:
    explicit Md5(const evp_md_st* algorithm);

private:
    struct ContextDeleter {
        void operator()(evp_md_ctx_st* context) const;
    };
    std::unique_ptr<evp_md_ctx_st, ContextDeleter> context_;
};

// The same for SHA-256, which the signed configuration names beside the MD5.
class Sha256 : public Md5 {
public:
    Sha256();
};

}  // namespace deployment
