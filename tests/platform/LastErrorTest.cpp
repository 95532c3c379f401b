/*
 * Checks that the last error is kept per thread, and how ErrorFromErrno maps errno values to
 * Windows-style codes. When a path is given, ENOENT is told apart as a missing file or a missing
 * directory.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

#include "platform/LastError.h"
#include "support/TestHome.h"

namespace platform {
namespace {

TEST(LastErrorTest, IsKeptPerThread)
{
    SetLastError(kErrorAccessDenied);
    // Any value other than success works as a start; a fresh thread must read success.
    ErrorCode seenByOtherThread = 99;
    std::thread([&] { seenByOtherThread = GetLastError(); }).join();
    EXPECT_EQ(seenByOtherThread, kErrorSuccess);
    EXPECT_EQ(GetLastError(), kErrorAccessDenied);
}

TEST(LastErrorTest, MissingEntryTellsFileFromPath)
{
    const std::string inExistingDir = (testsupport::TestRoot() / "nothing.txt").string();
    const std::string inMissingDir = (testsupport::TestRoot() / "no-dir" / "nothing.txt").string();
    EXPECT_EQ(ErrorFromErrno(ENOENT, &inExistingDir), kErrorFileNotFound);
    // ENOENT with a path whose parent directory is absent maps to path-not-found. Without a path
    // it falls back to file-not-found.
    EXPECT_EQ(ErrorFromErrno(ENOENT, &inMissingDir), kErrorPathNotFound);
    EXPECT_EQ(ErrorFromErrno(ENOENT), kErrorFileNotFound);
}

TEST(LastErrorTest, MapsTheCodesCallersRelyOn)
{
    const struct {
        int errnoValue;
        ErrorCode expected;
    } cases[] = {
        {EACCES, kErrorAccessDenied}, {EPERM, kErrorAccessDenied}, {EEXIST, kErrorAlreadyExists},
        {ENOSPC, kErrorDiskFull},     {ENOTDIR, kErrorPathNotFound}, {ENOTEMPTY, kErrorDirNotEmpty},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ErrorFromErrno(c.errnoValue), c.expected) << "errno " << c.errnoValue;
    }
}

}  // namespace
}  // namespace platform
