#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/File.h"
#include "util/FileDigests.h"
#include "util/MessageDigest.h"

// The MD5 and the SHA-256 of a file that is being downloaded, computed while it downloads, each
// on a thread of its own so that neither the transfer nor the main thread hashes. Bytes that
// arrive in order (at the end of the written prefix of the file) are hashed from a copy while
// they are still in memory; bytes written ahead of that prefix (another source's block) are read
// back from the file once the prefix reaches them. A write over bytes already written in this
// run (a source's block fetched again by another) may have changed what was hashed: the
// digests are then taken from the whole file again at the end, so they always describe the file.
//
// Owned through std::shared_ptr by the task and by the sinks of its running requests. The owner
// (main thread) calls Written for bytes already in the file before the download starts, then
// Finish or Stop; the sinks call Arrived on the transport's worker thread.
class ArrivalDigests {
public:
    // The most bytes copied and not yet hashed; an in-order write that finds them full waits
    // until half of them are hashed.
    static constexpr std::size_t kQueueBytes = 4 << 20;
    // A digest waiting for copies is woken once it has this many.
    static constexpr std::size_t kWakeBytes = 1 << 20;

    ArrivalDigests(const std::wstring& path, std::int64_t size);
    ~ArrivalDigests();
    ArrivalDigests(const ArrivalDigests&) = delete;
    ArrivalDigests& operator=(const ArrivalDigests&) = delete;

    // Bytes [offset, offset + count) are in the file already (an earlier run's).
    void Written(std::int64_t offset, std::int64_t count);
    // Bytes [offset, offset + count) have just been written to the file, as in `data`.
    void Arrived(std::int64_t offset, const char* data, std::size_t count);
    // Waits until every byte of the file is hashed; nothing when the file could not be read.
    // Call it once every byte has been written.
    std::optional<FileDigests> Finish();
    // Ends the hashing without a result.
    void Stop();

private:
    struct Chunk {
        std::int64_t offset;
        std::vector<char> bytes;
    };
    struct Lane {
        explicit Lane(MessageDigest::Algorithm kind) : algorithm(kind), digest(std::make_unique<MessageDigest>(kind)) {}
        MessageDigest::Algorithm algorithm;
        std::unique_ptr<MessageDigest> digest;
        std::deque<std::shared_ptr<const Chunk>> queue;
        std::size_t queuedBytes = 0;
        std::int64_t hashed = 0;
        bool hashedAgain = false;
        // Its thread waits for bytes to hash.
        bool waiting = false;
        platform::File file;
        std::thread thread;
    };

    void Run(Lane& lane);
    // Hashes one step of `lane` with the lock released; false when it has to wait.
    bool Step(Lane& lane, std::unique_lock<std::mutex>& lock);
    // Records [offset, end) as written; true when it overlaps bytes written before.
    bool AddWritten(std::int64_t offset, std::int64_t end);
    std::size_t MostQueued() const;
    bool AnyWaitingWithABatch() const;
    void Join();

    const std::int64_t size_;
    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable room_;
    // Written ranges of the file, start to end (exclusive), merged when they touch.
    std::map<std::int64_t, std::int64_t> written_;
    // Every byte below is written: the lanes hash up to there.
    std::int64_t prefixEnd_ = 0;
    bool rewritten_ = false;
    bool finishing_ = false;
    bool stopping_ = false;
    bool failed_ = false;
    std::vector<std::unique_ptr<Lane>> lanes_;
};
