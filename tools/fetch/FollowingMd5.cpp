#include "FollowingMd5.h"

#include <chrono>
#include <string_view>
#include <vector>

namespace fetch {

namespace {

constexpr std::size_t kChunkBytes = 1 << 20;
constexpr auto kIdleWait = std::chrono::milliseconds(5);

}  // namespace

FollowingMd5::FollowingMd5(std::string dataPath) : dataPath_(std::move(dataPath)), md5_(std::make_unique<Md5>())
{
    thread_ = std::thread([this] { Run(); });
}

FollowingMd5::~FollowingMd5()
{
    Stop();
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
        md5_->Update(std::string_view(buffer.data(), static_cast<std::size_t>(wanted)));
        hashed_ += wanted;
    }
}

std::string FollowingMd5::Finish(const std::string& finishedPath)
{
    Stop();
    if (failed_ || !in_.is_open()) {
        // Nothing usable was read while downloading (the file was complete at once): all of it now.
        md5_ = std::make_unique<Md5>();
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
        md5_->Update(std::string_view(buffer.data(), static_cast<std::size_t>(in_.gcount())));
    }
    return md5_->HexDigest();
}

}  // namespace fetch
