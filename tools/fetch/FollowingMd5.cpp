#include "FollowingMd5.h"

#include <algorithm>
#include <chrono>
#include <string_view>
#include <vector>

namespace fetch {

namespace {

constexpr std::size_t kChunkBytes = 1 << 20;
constexpr auto kIdleWait = std::chrono::milliseconds(5);

// Reads up to `count` bytes at `offset`; false on an error.
bool ReadAt(platform::File& file, char* buffer, std::size_t count, std::int64_t offset, std::size_t& got)
{
    std::uint64_t position = 0;
    return file.Seek(offset, platform::SeekOrigin::Begin, position) && file.Read(buffer, count, got);
}

}  // namespace

FollowingMd5::FollowingMd5(std::wstring dataPath) : dataPath_(std::move(dataPath)), md5_(std::make_unique<Md5>())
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
        if (!file_.IsOpen()) {
            failed_ = !file_.Open(dataPath_, {});
            continue;
        }
        const auto wanted = static_cast<std::size_t>(std::min<std::int64_t>(available, kChunkBytes));
        std::size_t got = 0;
        if (!ReadAt(file_, buffer.data(), wanted, hashed_, got) || got != wanted) {
            failed_ = true;
            break;
        }
        md5_->Update(std::string_view(buffer.data(), wanted));
        hashed_ += static_cast<std::int64_t>(wanted);
    }
}

bool FollowingMd5::HashRest()
{
    std::vector<char> buffer(kChunkBytes);
    while (true) {
        std::size_t got = 0;
        if (!ReadAt(file_, buffer.data(), buffer.size(), hashed_, got)) {
            return false;
        }
        if (got == 0) {
            return true;
        }
        md5_->Update(std::string_view(buffer.data(), got));
        hashed_ += static_cast<std::int64_t>(got);
    }
}

std::string FollowingMd5::Finish(const std::wstring& finishedPath)
{
    Stop();
    // What was hashed counts only when it is the file at the final name now: another run may
    // have put its own file there, or the data file that was read may never have been moved.
    if (failed_ || !file_.IsOpen() || !file_.IsNamedBy(finishedPath)) {
        md5_ = std::make_unique<Md5>();
        hashed_ = 0;
        if (!file_.Open(finishedPath, {})) {
            return {};
        }
    }
    return HashRest() ? md5_->HexDigest() : std::string();
}

}  // namespace fetch
