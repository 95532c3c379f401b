#pragma once

#include <cstdint>

// The two byte-stream interfaces. A stream belongs to whoever made it (the request that sends
// the upload body, the task that writes its data file) and is used by one thread at a time:
// the owner's, or the worker it hands the stream to for a transfer; none locks.

// A source of bytes (an upload body, a record being parsed).
class IBaseStream {
public:
    virtual ~IBaseStream() = default;
    // Returns `count`, 0 at the end of the data, or -1 when fewer than `count` bytes remain.
    virtual std::int32_t Read(void* buffer, std::uint32_t count) = 0;
    virtual std::uint64_t GetLength() = 0;
    virtual void Close() = 0;
};

// A sink of bytes (a response body, the download's data file). A sink that fails a write keeps
// an error number and kind for its owner.
class OBaseStream {
public:
    virtual ~OBaseStream() = default;
    // Returns the number of bytes taken, or a negative value on failure.
    virtual std::int32_t Write(const void* data, std::uint32_t count) = 0;
    virtual void Close() = 0;
    virtual void Finish() = 0;

    std::int32_t LastError() const { return lastError_; }
    std::int32_t LastErrorKind() const { return lastErrorKind_; }

protected:
    void SetLastError(std::int32_t error, std::int32_t kind)
    {
        lastError_ = error;
        lastErrorKind_ = kind;
    }

private:
    std::int32_t lastError_ = 0;
    std::int32_t lastErrorKind_ = 0;
};
