#include "FollowingMd5.h"

#include <openssl/evp.h>

#include <chrono>
#include <cstdio>
#include <vector>

namespace fetch {

struct FollowingMd5::Digest {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    ~Digest() { EVP_MD_CTX_free(context); }
};

namespace {

constexpr std::size_t kChunkBytes = 1 << 20;
constexpr auto kIdleWait = std::chrono::milliseconds(5);

}  // namespace

FollowingMd5::FollowingMd5(std::string dataPath) : dataPath_(std::move(dataPath)), digest_(new Digest)
{
    EVP_DigestInit_ex(digest_->context, EVP_md5(), nullptr);
    thread_ = std::thread([this] { Run(); });
}

FollowingMd5::~FollowingMd5()
{
    Stop();
    delete digest_;
}

void FollowingMd5::Advance(std::int64_t finalBytes)
{
    if (finalBytes > final_.load()) {
        final_.store(finalBytes);
    }
}

void FollowingMd5::Stop()
{
    stop_.store(true);
    if (thread_.joinable()) {
        thread_.join();
    }
}

void FollowingMd5::Run()
{
    std::vector<char> buffer(kChunkBytes);
    while (!stop_.load() && !failed_) {
        const std::int64_t available = final_.load() - hashed_;
        if (available <= 0) {
            std::this_thread::sleep_for(kIdleWait);
            continue;
        }
        if (!in_.is_open()) {
            in_.open(dataPath_, std::ios::binary);
            failed_ = !in_.is_open();
            continue;
        }
        const auto wanted = static_cast<std::streamsize>(std::min<std::int64_t>(available, kChunkBytes));
        in_.seekg(hashed_);
        in_.read(buffer.data(), wanted);
        if (in_.gcount() != wanted) {
            failed_ = true;
            break;
        }
        EVP_DigestUpdate(digest_->context, buffer.data(), static_cast<std::size_t>(wanted));
        hashed_ += wanted;
    }
}

std::string FollowingMd5::Finish(const std::string& finishedPath)
{
    Stop();
    if (failed_ || !in_.is_open()) {
        // Nothing usable was read while downloading (the file was complete at once): all of it now.
        EVP_DigestInit_ex(digest_->context, EVP_md5(), nullptr);
        hashed_ = 0;
        in_.close();
        in_.clear();
        in_.open(finishedPath, std::ios::binary);
    }
    if (!in_.is_open()) {
        return {};
    }
    // The open descriptor follows the data file to its final name.
    std::vector<char> buffer(kChunkBytes);
    in_.clear();
    in_.seekg(hashed_);
    while (in_.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in_.gcount() > 0) {
        EVP_DigestUpdate(digest_->context, buffer.data(), static_cast<std::size_t>(in_.gcount()));
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(digest_->context, digest, &length);
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        hex += pair;
    }
    return hex;
}

}  // namespace fetch
