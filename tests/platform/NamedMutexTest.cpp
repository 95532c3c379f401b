/*
 * Tests NamedMutex::Create, which reports through the last error whether the name was new
 * (kErrorSuccess) or already taken (kErrorAlreadyExists). This is checked twice within one
 * process, and across processes through a helper process that runs this test executable again with
 * the hold-mutex role.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/HelperProcess.h"
#include "platform/LastError.h"
#include "platform/NamedMutex.h"
#include "platform/Process.h"
#include "support/TestHome.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

ErrorCode CreateAndReport(std::unique_ptr<NamedMutex>& mutex, const wchar_t* name)
{
    // Seeding an unrelated code shows that Create sets the last error even on success.
    SetLastError(kErrorInvalidFunction);
    mutex = NamedMutex::Create(name);
    EXPECT_NE(mutex, nullptr);
    return GetLastError();
}

TEST(NamedMutexTest, SecondCreationInTheProcessReportsAlreadyExists)
{
    std::unique_ptr<NamedMutex> first;
    std::unique_ptr<NamedMutex> second;
    std::unique_ptr<NamedMutex> other;
    EXPECT_EQ(CreateAndReport(first, L"tvvn_install_20170309"), kErrorSuccess);
    EXPECT_EQ(CreateAndReport(second, L"tvvn_install_20170309"), kErrorAlreadyExists);
    // A different name, even one with a backslash and a slash, is an independent mutex.
    EXPECT_EQ(CreateAndReport(other, L"Global\\tvvn/install"), kErrorSuccess);
    first.reset();
    second.reset();
    // Once both objects for the name are gone, creating it again reports success.
    EXPECT_EQ(CreateAndReport(first, L"tvvn_install_20170309"), kErrorSuccess);
}

TEST(NamedMutexTest, HeldByAnotherProcessUntilThatProcessDies)
{
    const fs::path marker = testsupport::TestRoot() / "holder-ready";
    fs::remove(marker);
    const auto holder = CreateProcess(
        {}, testsupport::HelperCommandLine(L"hold-mutex", L"vn_single \"" + marker.wstring() + L"\""));
    ASSERT_NE(holder, nullptr);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Polls in 20 ms steps until the marker exists, the holder ends early, or 30 seconds pass.
    while (!fs::exists(marker) && holder->Wait(20) == kWaitTimeout && std::chrono::steady_clock::now() < deadline) {
    }
    ASSERT_TRUE(fs::exists(marker));

    std::unique_ptr<NamedMutex> mutex;
    EXPECT_EQ(CreateAndReport(mutex, L"vn_single"), kErrorAlreadyExists);
    mutex.reset();

    // The wait makes sure the holder is gone before the name is recreated, so the success below
    // shows that its death released the name.
    ASSERT_TRUE(holder->Terminate(0));
    ASSERT_EQ(holder->Wait(30000), kWaitObject0);
    EXPECT_EQ(CreateAndReport(mutex, L"vn_single"), kErrorSuccess);
}

}  // namespace
}  // namespace platform
