#include "FollowingMd5.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string_view>
#include <vector>

namespace fetch {

namespace {

constexpr std::size_t kChunkBytes = 1 << 20;
constexpr auto kIdleWait = std::chrono::milliseconds(5);

bool SameFile(int first, int second)
{
    struct stat a {};
    struct stat b {};
    return ::fstat(first, &a) == 0 && ::fstat(second, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Reads up to `count` bytes at `offset`; the bytes read, or -1 on an error.
ssize_t ReadAt(int descriptor, char* buffer, std::size_t count, std::int64_t offset)
{
    while (true) {
        const ssize_t got = ::pread(descriptor, buffer, count, static_cast<off_t>(offset));
        if (got >= 0 || errno != EINTR) {
            return got;
        }
    }
}

}  // namespace

FollowingMd5::FollowingMd5(std::string dataPath) : dataPath_(std::move(dataPath)), md5_(std::make_unique<Md5>())
{
    thread_ = std::thread([this] { Run(); });
}

FollowingMd5::~FollowingMd5()
{
    Stop();
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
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
        if (descriptor_ < 0) {
            descriptor_ = ::open(dataPath_.c_str(), O_RDONLY | O_CLOEXEC);
            failed_ = descriptor_ < 0;
            continue;
        }
        const auto wanted = static_cast<std::size_t>(std::min<std::int64_t>(available, kChunkBytes));
        if (ReadAt(descriptor_, buffer.data(), wanted, hashed_) != static_cast<ssize_t>(wanted)) {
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
        const ssize_t got = ReadAt(descriptor_, buffer.data(), buffer.size(), hashed_);
        if (got < 0) {
            return false;
        }
        if (got == 0) {
            return true;
        }
        md5_->Update(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
        hashed_ += got;
    }
}

std::string FollowingMd5::Finish(const std::string& finishedPath)
{
    Stop();
    const int finished = ::open(finishedPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (finished < 0) {
        return {};
    }
    // What was hashed counts only when it is the file at the final name now: another run may
    // have put its own file there, or the data file that was read may never have been moved.
    if (failed_ || descriptor_ < 0 || !SameFile(descriptor_, finished)) {
        md5_ = std::make_unique<Md5>();
        hashed_ = 0;
    }
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
    descriptor_ = finished;
    return HashRest() ? md5_->HexDigest() : std::string();
}

}  // namespace fetch
