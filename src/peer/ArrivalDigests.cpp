#include "peer/ArrivalDigests.h"

#include <algorithm>
#include <string_view>

namespace {

constexpr std::int64_t kReadBytes = 1 << 20;

}  // namespace

ArrivalDigests::ArrivalDigests(const std::wstring& path, std::int64_t size) : size_(size)
{
    for (const auto algorithm : {MessageDigest::Algorithm::Md5, MessageDigest::Algorithm::Sha256}) {
        auto lane = std::make_unique<Lane>(algorithm);
        failed_ = failed_ || !lane->file.Open(path, {});
        lanes_.push_back(std::move(lane));
    }
    for (auto& lane : lanes_) {
        lane->thread = std::thread([this, raw = lane.get()] { Run(*raw); });
    }
}

ArrivalDigests::~ArrivalDigests()
{
    Stop();
}

bool ArrivalDigests::AddWritten(std::int64_t offset, std::int64_t end)
{
    bool overlaps = false;
    auto next = written_.upper_bound(offset);
    if (next != written_.begin()) {
        const auto before = std::prev(next);
        if (before->second >= offset) {
            overlaps = before->second > offset;
            offset = before->first;
            end = std::max(end, before->second);
            written_.erase(before);
        }
    }
    next = written_.lower_bound(offset);
    while (next != written_.end() && next->first <= end) {
        overlaps = overlaps || next->first < end;
        end = std::max(end, next->second);
        next = written_.erase(next);
    }
    written_.emplace(offset, end);
    const auto prefix = written_.find(0);
    prefixEnd_ = prefix != written_.end() ? prefix->second : 0;
    return overlaps;
}

void ArrivalDigests::Written(std::int64_t offset, std::int64_t count)
{
    const std::lock_guard lock(mutex_);
    rewritten_ = AddWritten(offset, offset + count) || rewritten_;
    work_.notify_all();
}

std::size_t ArrivalDigests::MostQueued() const
{
    std::size_t most = 0;
    for (const auto& lane : lanes_) {
        most = std::max(most, lane->queuedBytes);
    }
    return most;
}

bool ArrivalDigests::AnyWaitingWithABatch() const
{
    return std::any_of(lanes_.begin(), lanes_.end(),
                       [](const auto& lane) { return lane->waiting && lane->queuedBytes >= kWakeBytes; });
}

void ArrivalDigests::Arrived(std::int64_t offset, const char* data, std::size_t count)
{
    std::unique_lock lock(mutex_);
    if (stopping_ || finishing_) {
        return;
    }
    const std::int64_t end = offset + static_cast<std::int64_t>(count);
    const std::int64_t prefixBefore = prefixEnd_;
    bool copied = false;
    if (offset == prefixEnd_ && !failed_) {
        // Full: the sink waits until the slower digest has hashed half of the copies, rather
        // than being woken for the room of every chunk.
        if (MostQueued() > 0 && MostQueued() + count > kQueueBytes) {
            // Whatever waits for fewer than a batch of copies must hash them now.
            work_.notify_all();
            room_.wait(lock, [this] { return stopping_ || failed_ || MostQueued() <= kQueueBytes / 2; });
        }
        if (stopping_) {
            return;
        }
        if (!failed_) {
            const auto chunk = std::make_shared<const Chunk>(Chunk{offset, std::vector<char>(data, data + count)});
            for (auto& lane : lanes_) {
                lane->queue.push_back(chunk);
                lane->queuedBytes += count;
            }
            copied = true;
        }
    }
    rewritten_ = AddWritten(offset, end) || rewritten_;
    // A digest waiting for bytes is woken for a batch of copies, not for every chunk: each wake
    // is a context switch, and the transfer and the hashing share the cores. Bytes to read back
    // from the file (the prefix moved past what was copied) wake it at once; Finish wakes it
    // for whatever is left.
    const bool batch = copied && AnyWaitingWithABatch();
    const bool fromFile = prefixEnd_ > (copied ? end : prefixBefore);
    if (batch || fromFile) {
        work_.notify_all();
    }
}

bool ArrivalDigests::Step(Lane& lane, std::unique_lock<std::mutex>& lock)
{
    if (!lane.queue.empty()) {
        const std::shared_ptr<const Chunk> chunk = lane.queue.front();
        const auto chunkEnd = chunk->offset + static_cast<std::int64_t>(chunk->bytes.size());
        if (chunk->offset <= lane.hashed) {
            lane.queue.pop_front();
            const bool wasOverHalf = lane.queuedBytes > kQueueBytes / 2;
            lane.queuedBytes -= chunk->bytes.size();
            if (wasOverHalf && lane.queuedBytes <= kQueueBytes / 2) {
                room_.notify_all();
            }
            if (chunkEnd > lane.hashed) {
                const auto skip = static_cast<std::size_t>(lane.hashed - chunk->offset);
                lock.unlock();
                lane.digest->Update(std::string_view(chunk->bytes.data() + skip, chunk->bytes.size() - skip));
                lock.lock();
                lane.hashed = chunkEnd;
            }
            return true;
        }
    }
    // The bytes before the next copy, or up to the written prefix, come back from the file.
    const std::int64_t limit = lane.queue.empty() ? prefixEnd_ : std::min(prefixEnd_, lane.queue.front()->offset);
    if (limit <= lane.hashed) {
        return false;
    }
    const std::int64_t offset = lane.hashed;
    const auto count = static_cast<std::size_t>(std::min(limit - offset, kReadBytes));
    lock.unlock();
    std::vector<char> buffer(count);
    std::uint64_t position = 0;
    std::size_t got = 0;
    const bool read = lane.file.Seek(offset, platform::SeekOrigin::Begin, position) &&
                      lane.file.Read(buffer.data(), count, got) && got == count;
    if (read) {
        lane.digest->Update(std::string_view(buffer.data(), count));
    }
    lock.lock();
    failed_ = failed_ || !read;
    lane.hashed = read ? offset + static_cast<std::int64_t>(count) : size_;
    return true;
}

void ArrivalDigests::Run(Lane& lane)
{
    std::unique_lock lock(mutex_);
    while (!stopping_ && !failed_) {
        if (lane.hashed == size_ && finishing_) {
            if (!rewritten_ || lane.hashedAgain) {
                break;
            }
            // Something hashed may have been written over since: the file itself is the answer.
            lane.hashedAgain = true;
            lane.digest = std::make_unique<MessageDigest>(lane.algorithm);
            lane.hashed = 0;
            lane.queue.clear();
            lane.queuedBytes = 0;
            continue;
        }
        if (Step(lane, lock)) {
            continue;
        }
        if (finishing_) {
            // Every byte should be written by now; a file that is not whole has no digest.
            failed_ = true;
            break;
        }
        lane.waiting = true;
        work_.wait(lock);
        lane.waiting = false;
    }
    room_.notify_all();
    work_.notify_all();
}

void ArrivalDigests::Join()
{
    for (auto& lane : lanes_) {
        if (lane->thread.joinable()) {
            lane->thread.join();
        }
    }
}

std::optional<FileDigests> ArrivalDigests::Finish()
{
    {
        const std::lock_guard lock(mutex_);
        finishing_ = true;
        room_.notify_all();
        work_.notify_all();
    }
    Join();
    const std::lock_guard lock(mutex_);
    if (failed_ || stopping_ || prefixEnd_ != size_) {
        return std::nullopt;
    }
    return FileDigests{lanes_[0]->digest->HexDigest(), lanes_[1]->digest->HexDigest()};
}

void ArrivalDigests::Stop()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        room_.notify_all();
        work_.notify_all();
    }
    Join();
}
