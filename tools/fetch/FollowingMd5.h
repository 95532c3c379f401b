#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "platform/File.h"
#include "util/Md5.h"

namespace fetch {

// The MD5 of a file that is still being written, computed on a thread of its own while the
// download runs: the owner tells it how far the file is final (Advance: every byte below that
// offset is written and never written again), and it hashes up to there. Finish(path) returns
// the lowercase hex digest of the file now at `path`: the rest of it when it is the file hashed
// so far (the data file moved into place keeps its bytes), all of it when it is another one.
// Paths are system paths. The owner's thread calls everything; the hashing thread only reads
// the file.
class FollowingMd5 {
public:
    explicit FollowingMd5(std::wstring dataPath);
    ~FollowingMd5();
    FollowingMd5(const FollowingMd5&) = delete;
    FollowingMd5& operator=(const FollowingMd5&) = delete;

    void Advance(std::int64_t finalBytes);
    // Empty when the file cannot be read.
    std::string Finish(const std::wstring& finishedPath);

private:
    void Run();
    void Stop();
    // Hashes from `hashed_` to the end of the file; false on a read error.
    bool HashRest();

    std::wstring dataPath_;
    std::atomic<std::int64_t> final_{0};
    std::atomic<bool> stop_{false};
    // The hashing thread's own; the owner reads them after joining it.
    platform::File file_;
    std::int64_t hashed_ = 0;
    bool failed_ = false;
    std::unique_ptr<Md5> md5_;
    std::thread thread_;
};

}  // namespace fetch
