/*
 * Tests SendMessage across threads. On the window's own thread the procedure is called directly.
 * From another thread the owner runs the procedure while it pumps messages, and the sender waits
 * for the result. ScriptedWindow wraps a procedure that returns a result only for the messages it
 * handles, and CountOf counts deliveries. The tests also cover two threads sending to each other,
 * an owner thread that ends, and a procedure that throws.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "WindowTestSupport.h"
#include "platform/CurrentThread.h"
#include "platform/MessageLoop.h"
#include "platform/MessageSending.h"
#include "platform/Messages.h"
#include "platform/Window.h"

namespace platform {
namespace {

using testing::CreatePlainWindow;
using testing::PumpUntil;
using testing::ScriptedWindow;

TEST(SendMessageTest, OnTheOwnerThreadItIsADirectCall)
{
    // Returns double the wParam for WM_USER and declines every other message by returning nullopt.
    ScriptedWindow window([](UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        return message == WM_USER ? std::optional<LRESULT>(wParam * 2) : std::nullopt;
    });
    EXPECT_EQ(SendMessage(window.Handle(), WM_USER, 21, 0), 42);
    EXPECT_EQ(window.CountOf(WM_USER, 21), 1);
    MSG message;
    // An empty queue afterward shows the call did not go through the queue.
    EXPECT_FALSE(PeekMessage(message, nullptr, 0, 0, PM_NOREMOVE)) << "nothing goes through the queue";
}

TEST(SendMessageTest, FromAnotherThreadTheOwnerHandlesItAndTheSenderGetsTheResult)
{
    ThreadId handledOn = 0;
    ScriptedWindow window([&](UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (message != WM_USER) {
            return std::nullopt;
        }
        handledOn = GetCurrentThreadId();
        return static_cast<LRESULT>(wParam * 6);
    });
    // Handling a sent message does not end GetMessage; a posted one wakes the loop to look.
    const ThreadId mainThread = GetCurrentThreadId();
    std::atomic<LRESULT> result = 0;
    std::atomic<bool> returned = false;
    // The sender blocks in SendMessage until the main thread, pumping in PumpUntil, runs the
    // procedure; 7 times 6 gives 42.
    std::thread sender([&] {
        result = SendMessage(window.Handle(), WM_USER, 7, 0);
        returned = true;
        PostThreadMessage(mainThread, WM_NULL, 0, 0);
    });
    EXPECT_TRUE(PumpUntil([&] { return returned.load(); }));
    sender.join();
    EXPECT_EQ(result, 42);
    // The procedure ran on the window's owner thread, not on the sender's.
    EXPECT_EQ(handledOn, GetCurrentThreadId());
}

TEST(SendMessageTest, TwoThreadsSendingToEachOtherDoNotWaitForever)
{
    std::atomic<HWND> workerWindow = nullptr;
    // Sends on to the worker's window and adds one to its reply: 11 plus 1 gives 12.
    ScriptedWindow mainWindow([&](UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message != WM_USER) {
            return std::nullopt;
        }
        // The worker is itself waiting in SendMessage when this reaches it.
        return SendMessage(workerWindow.load(), WM_USER + 1, 0, 0) + 1;
    });
    // Handling a sent message does not end GetMessage; a posted one wakes the loop to look.
    const ThreadId mainThread = GetCurrentThreadId();
    std::atomic<LRESULT> result = 0;
    std::atomic<bool> returned = false;
    std::thread worker([&] {
        ScriptedWindow window([](UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
            return message == WM_USER + 1 ? std::optional<LRESULT>(11) : std::nullopt;
        });
        workerWindow = window.Handle();
        // While it waits here, the worker must still handle the main thread's nested send to its
        // window, or each thread would wait on the other.
        result = SendMessage(mainWindow.Handle(), WM_USER, 0, 0);
        returned = true;
        PostThreadMessage(mainThread, WM_NULL, 0, 0);
    });
    EXPECT_TRUE(PumpUntil([&] { return returned.load(); }));
    worker.join();
    EXPECT_EQ(result, 12);
}

TEST(SendMessageTest, TheSenderIsReleasedWhenTheOwnerThreadEnds)
{
    std::atomic<HWND> window = nullptr;
    // The owner creates a window, then sleeps and ends without ever pumping messages.
    std::thread owner([&] {
        window = CreatePlainWindow();
        window.notify_one();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    });
    // Blocks until the owner has published the handle.
    window.wait(nullptr);
    // Nothing handles the message, yet the send returns 0 once the owner thread ends, and the
    // window goes with the thread.
    EXPECT_EQ(SendMessage(window.load(), WM_USER, 0, 0), 0);
    owner.join();
    EXPECT_FALSE(IsWindow(window.load()));
}

TEST(SendMessageTest, TheSenderIsReleasedWhenTheProcedureThrows)
{
    ScriptedWindow window([](UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_USER) {
            throw std::runtime_error("handler failed");
        }
        return std::nullopt;
    });
    // Starting at 1 makes the final 0 show that the sender was released with a result of 0.
    std::atomic<LRESULT> result = 1;
    std::thread sender([&] { result = SendMessage(window.Handle(), WM_USER, 0, 0); });
    MSG message;
    // The procedure's exception propagates out of GetMessage on the owner thread.
    EXPECT_THROW(GetMessage(message, nullptr, 0, 0), std::runtime_error);
    sender.join();
    EXPECT_EQ(result, 0);
}

}  // namespace
}  // namespace platform
