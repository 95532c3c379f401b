/*
 * Provides a named mutex as an exclusive flock on a file named after it, in a "mutexes" directory
 * under VnminiHome(). The lock lasts as long as the object's descriptor stays open, and the
 * destructor's close releases it.
 */
#include "platform/NamedMutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/HomeDirectories.h"
#include "platform/LastError.h"
#include "platform/TextConversion.h"

namespace platform {

namespace {

// Names may hold any character ("Global\x"); each byte outside a safe set is spelled out so
// that distinct names never share a file.
std::string FileNameFor(std::wstring_view name)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string fileName;
    for (const unsigned char c : WideToUtf8(name)) {
        const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                          c == '_' || c == '-' || c == '.';
        if (safe) {
            fileName += static_cast<char>(c);
        } else {
            fileName += '%';
            // Each unsafe byte becomes '%' and two uppercase hex digits. Because '%' is itself
            // unsafe, "a\" gives "a%5C.lock" while "a%5C" gives "a%255C.lock".
            fileName += kHex[c >> 4];
            fileName += kHex[c & 0x0F];
        }
    }
    return fileName + ".lock";
}

}  // namespace

std::unique_ptr<NamedMutex> NamedMutex::Create(std::wstring_view name)
{
    const std::filesystem::path directory = std::filesystem::path(VnminiHome()) / "mutexes";
    std::error_code ignored;
    // A failure here is ignored; the open below then fails and reports it.
    std::filesystem::create_directories(directory, ignored);
    const std::string path = (directory / FileNameFor(name)).string();
    const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        SetLastErrorFromErrno(&path);
        return nullptr;
    }
    int result = 0;
    // The lock attempt never blocks and is retried only when a signal interrupts it.
    while ((result = ::flock(descriptor, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (result != 0 && errno != EWOULDBLOCK) {
        SetLastErrorFromErrno(&path);
        ::close(descriptor);
        return nullptr;
    }
    // When another open of the file already holds the lock, even in this process, the object is
    // still returned with 183, but it does not hold the lock.
    SetLastError(result == 0 ? kErrorSuccess : kErrorAlreadyExists);
    return std::unique_ptr<NamedMutex>(new NamedMutex(descriptor));
}

NamedMutex::~NamedMutex()
{
    ::close(descriptor_);
}

}  // namespace platform
