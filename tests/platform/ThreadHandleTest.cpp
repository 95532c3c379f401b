#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <utility>

#include "platform/CurrentThread.h"
#include "platform/Event.h"
#include "platform/LastError.h"
#include "platform/ThreadHandle.h"
#include "platform/UdpSocket.h"

namespace platform {
namespace {

constexpr std::uint32_t kGenerousMs = 10000;

// The sanitizer runtimes of g++ 12 cannot follow a thread cancelled inside a blocking system
// call: the address sanitizer's stack unpoisoning trips over the frames the unwind abandoned,
// and the thread sanitizer never sees the thread end and reports races on everything it used.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitizersFollowCancelledBlockingCalls = false;
#else
constexpr bool kSanitizersFollowCancelledBlockingCalls = true;
#endif

// Runs a test's lambda as a plain thread procedure and returns what the lambda returns.
struct Body {
    std::function<std::uint32_t()> run;
};

std::uint32_t RunBody(void* argument)
{
    return static_cast<Body*>(argument)->run();
}

// A body that is handed a copy of its own handle before it runs, as a thread whose owner
// object stores the handle would see it.
struct BodyWithOwnHandle {
    explicit BodyWithOwnHandle(std::function<std::uint32_t(ThreadHandle& own)> body) : run(std::move(body)) {}

    std::function<std::uint32_t(ThreadHandle& own)> run;
    ThreadHandle own;
    Event handedOver{Event::ResetKind::Manual, false};
};

std::uint32_t RunBodyWithOwnHandle(void* argument)
{
    auto* body = static_cast<BodyWithOwnHandle*>(argument);
    body->handedOver.Wait(kInfinite);
    return body->run(body->own);
}

ThreadHandle BeginWithOwnHandle(BodyWithOwnHandle& body)
{
    ThreadHandle thread = BeginThread(RunBodyWithOwnHandle, &body);
    body.own = thread;
    body.handedOver.Set();
    return thread;
}

// Waits for the thread to end and returns its exit code (kStillActive when it did not end).
std::uint32_t ExitCodeOnceEnded(const ThreadHandle& thread)
{
    std::uint32_t exitCode = kStillActive;
    EXPECT_EQ(thread.Wait(kGenerousMs), kWaitObject0);
    EXPECT_TRUE(thread.GetExitCode(&exitCode));
    return exitCode;
}

// Records on destruction, to show what the thread's stack unwinding ran.
struct UnwindWitness {
    std::atomic<bool>* destroyed;
    ~UnwindWitness() { *destroyed = true; }
};

TEST(ThreadHandleTest, ReportsStillActiveUntilTheProcedureReturnsItsExitCode)
{
    Event release(Event::ResetKind::Manual, false);
    std::atomic<std::uint32_t> idSeenInside{0};
    Body body{[&] {
        idSeenInside = GetCurrentThreadId();
        release.Wait(kInfinite);
        return 42u;
    }};

    std::uint32_t threadId = 0;
    ThreadHandle thread = BeginThread(RunBody, &body, &threadId);
    ASSERT_TRUE(thread.IsValid());

    std::uint32_t exitCode = 0;
    ASSERT_TRUE(thread.GetExitCode(&exitCode));
    EXPECT_EQ(exitCode, kStillActive);
    EXPECT_EQ(thread.Wait(50), kWaitTimeout);

    release.Set();
    EXPECT_EQ(ExitCodeOnceEnded(thread), 42u);
    EXPECT_EQ(thread.Wait(0), kWaitObject0);

    EXPECT_NE(threadId, 0u);
    EXPECT_EQ(thread.Id(), threadId);
    EXPECT_EQ(idSeenInside.load(), threadId);
    EXPECT_NE(threadId, GetCurrentThreadId());
}

TEST(ThreadHandleTest, TerminateEndsAThreadStuckInABlockingCallAndUnwindsItsStack)
{
    if (!kSanitizersFollowCancelledBlockingCalls) {
        GTEST_SKIP() << "sanitizer runtime cannot follow a cancelled blocking call";
    }
    std::unique_ptr<UdpSocket> silentSocket = UdpSocket::Create();
    ASSERT_TRUE(silentSocket->Bind({Ipv4Address::Loopback(), 0}));
    Event neverSet(Event::ResetKind::Manual, false);

    const struct {
        const char* blockedIn;
        std::function<void()> block;
    } cases[] = {
        {"Sleep", [] { Sleep(600000); }},
        {"Event wait", [&] { neverSet.Wait(kInfinite); }},
        {"recvfrom", [&] {
             std::array<std::uint8_t, 16> buffer{};
             Ipv4Endpoint from;
             silentSocket->ReceiveFrom(buffer, &from);
         }},
        {"readiness wait", [&] { silentSocket->WaitReadable(600000); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.blockedIn);
        Event entered(Event::ResetKind::Manual, false);
        std::atomic<bool> destructorRan{false};
        std::atomic<bool> returned{false};
        Body body{[&] {
            UnwindWitness witness{&destructorRan};
            entered.Set();
            c.block();
            returned = true;
            return 1u;
        }};

        ThreadHandle thread = BeginThread(RunBody, &body);
        ASSERT_TRUE(thread.IsValid());
        ASSERT_EQ(entered.Wait(kGenerousMs), kWaitObject0);
        EXPECT_EQ(thread.Wait(100), kWaitTimeout);

        EXPECT_TRUE(thread.Terminate(7));
        EXPECT_EQ(ExitCodeOnceEnded(thread), 7u);
        EXPECT_TRUE(destructorRan);
        EXPECT_FALSE(returned);
    }
}

TEST(ThreadHandleTest, TerminatingAnEndedThreadKeepsItsExitCode)
{
    Body body{[] { return 3u; }};
    ThreadHandle thread = BeginThread(RunBody, &body);
    ASSERT_EQ(ExitCodeOnceEnded(thread), 3u);

    EXPECT_TRUE(thread.Terminate(9));
    EXPECT_EQ(ExitCodeOnceEnded(thread), 3u);
}

TEST(ThreadHandleTest, AThreadTerminatingItselfEndsAtOnce)
{
    if (!kSanitizersFollowCancelledBlockingCalls) {
        GTEST_SKIP() << "sanitizer runtime cannot follow a cancelled thread";
    }
    std::atomic<bool> continuedAfterTerminate{false};
    BodyWithOwnHandle body{[&](ThreadHandle& own) {
        own.Terminate(11);
        continuedAfterTerminate = true;
        return 0u;
    }};

    ThreadHandle thread = BeginWithOwnHandle(body);
    EXPECT_EQ(ExitCodeOnceEnded(thread), 11u);
    EXPECT_FALSE(continuedAfterTerminate);
}

// The hand-over an owner and its ending thread need: each holds its own reference and drops
// it when done, in whatever order, and the owner can still wait and read the exit code.
TEST(ThreadHandleTest, TheThreadAndItsOwnerCloseTheirReferencesIndependently)
{
    BodyWithOwnHandle body{[](ThreadHandle& own) { return own.Close() ? 5u : 6u; }};

    ThreadHandle owner = BeginWithOwnHandle(body);
    EXPECT_EQ(ExitCodeOnceEnded(owner), 5u);
    EXPECT_FALSE(body.own.IsValid());

    EXPECT_TRUE(owner.Close());
    SetLastError(kErrorSuccess);
    EXPECT_FALSE(owner.Close());
    EXPECT_EQ(GetLastError(), kErrorInvalidHandle);
}

TEST(ThreadHandleTest, AnEmptyHandleFailsWithInvalidHandleAndNoProcedureStartsNothing)
{
    ThreadHandle empty;
    std::uint32_t exitCode = 0;

    SetLastError(kErrorSuccess);
    EXPECT_EQ(empty.Wait(0), kWaitFailed);
    EXPECT_EQ(GetLastError(), kErrorInvalidHandle);

    SetLastError(kErrorSuccess);
    EXPECT_FALSE(empty.GetExitCode(&exitCode));
    EXPECT_EQ(GetLastError(), kErrorInvalidHandle);

    SetLastError(kErrorSuccess);
    EXPECT_FALSE(empty.Terminate(1));
    EXPECT_EQ(GetLastError(), kErrorInvalidHandle);
    EXPECT_EQ(empty.Id(), 0u);

    SetLastError(kErrorSuccess);
    EXPECT_FALSE(BeginThread(nullptr, nullptr).IsValid());
    EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
}

}  // namespace
}  // namespace platform
