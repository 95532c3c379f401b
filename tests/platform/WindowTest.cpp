/*
 * Tests the window layer through ScriptedWindow, which logs each message its procedure gets. It
 * covers the creation and destruction messages and their order, and refusal of a window at
 * WM_NCCREATE or WM_CREATE. It also covers class names that ignore case and their registration
 * errors, window long values including subclassing, and destruction of child windows with their
 * parent. Default WM_CLOSE handling, enabling, and thread ownership of windows are tested too.
 * Each call on a destroyed handle fails and sets kErrorInvalidWindowHandle.
 */
#include <gtest/gtest.h>

#include <thread>

#include "WindowTestSupport.h"
#include "platform/CurrentThread.h"
#include "platform/MessageLoop.h"
#include "platform/MessageSending.h"
#include "platform/Messages.h"
#include "platform/Window.h"
#include "platform/WindowClassRegistry.h"

namespace platform {
namespace {

using testing::CreatePlainWindow;
using testing::PumpUntil;
using testing::ScriptedWindow;

TEST(WindowTest, CreationHandsOverTheParameterAndDestructionInvalidatesTheHandle)
{
    ScriptedWindow window;
    const HWND handle = window.Handle();
    ASSERT_NE(handle, nullptr);
    EXPECT_TRUE(IsWindow(handle));
    EXPECT_EQ(window.ReceivedIds(), (std::vector<UINT>{WM_NCCREATE, WM_CREATE}));
    // ScriptedWindow passes its own address as the create parameter, so both WM_NCCREATE and
    // WM_CREATE must carry it, and it ends up in GWLP_USERDATA.
    EXPECT_EQ(window.CreateParamsSeen(), (std::vector<void*>{&window, &window}));
    EXPECT_EQ(GetWindowLongPtr(handle, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(&window));
    EXPECT_EQ(GetWindowThreadProcessId(handle), GetCurrentThreadId());
    EXPECT_EQ(GetParent(handle), nullptr) << "message-only windows have no parent";

    ASSERT_TRUE(DestroyWindow(handle));
    const auto& received = window.ReceivedIds();
    // Destruction adds exactly WM_DESTROY and then WM_NCDESTROY to the end of the log.
    EXPECT_EQ(std::vector<UINT>(received.end() - 2, received.end()), (std::vector<UINT>{WM_DESTROY, WM_NCDESTROY}));
    EXPECT_FALSE(IsWindow(handle));

    EXPECT_FALSE(PostMessage(handle, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), kErrorInvalidWindowHandle);
    // Clearing the error before each call proves that this call set it, not an earlier one.
    SetLastError(0);
    EXPECT_EQ(SendMessage(handle, WM_USER, 0, 0), 0);
    EXPECT_EQ(GetLastError(), kErrorInvalidWindowHandle);
    SetLastError(0);
    EXPECT_EQ(GetWindowLongPtr(handle, GWLP_USERDATA), 0);
    EXPECT_EQ(GetLastError(), kErrorInvalidWindowHandle);
    SetLastError(0);
    MSG message;
    // GetMessage returns -1, not 0, for an invalid window, so a loop testing for > 0 stops on it.
    EXPECT_EQ(GetMessage(message, handle, 0, 0), -1);
    EXPECT_EQ(GetLastError(), kErrorInvalidWindowHandle);
    SetLastError(0);
    EXPECT_FALSE(DestroyWindow(handle));
    EXPECT_EQ(GetLastError(), kErrorInvalidWindowHandle);
}

TEST(WindowTest, AProcedureCanRefuseItsWindow)
{
    ScriptedWindow refusedAtCreate([](UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        return message == WM_CREATE ? std::optional<LRESULT>(-1) : std::nullopt;
    });
    EXPECT_EQ(refusedAtCreate.Handle(), nullptr);
    EXPECT_EQ(GetLastError(), kErrorInvalidWindowHandle);
    // Returning -1 from WM_CREATE still runs both destruction messages and yields a null handle.
    // The handle seen in the first logged message is no longer a window.
    EXPECT_EQ(refusedAtCreate.ReceivedIds(), (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}));
    EXPECT_FALSE(IsWindow(refusedAtCreate.Received().front().hwnd));

    ScriptedWindow refusedAtNcCreate([](UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        return message == WM_NCCREATE ? std::optional<LRESULT>(0) : std::nullopt;
    });
    EXPECT_EQ(refusedAtNcCreate.Handle(), nullptr);
    // Refusal at WM_NCCREATE skips WM_CREATE and WM_DESTROY; only WM_NCDESTROY follows.
    EXPECT_EQ(refusedAtNcCreate.ReceivedIds(), (std::vector<UINT>{WM_NCCREATE, WM_NCDESTROY}));
}

TEST(WindowTest, ClassesAreKnownByNameWithoutRegardToCase)
{
    ASSERT_NE(RegisterClass(WNDCLASS{L"_HELPER_WINDOW_1", &DefWindowProc, 0}), 0);
    // This name differs from the first only by case, so it counts as the same class.
    EXPECT_EQ(RegisterClass(WNDCLASS{L"_helper_window_1", &DefWindowProc, 0}), 0);
    EXPECT_EQ(GetLastError(), kErrorClassAlreadyExists);

    EXPECT_EQ(CreateWindowEx(0, L"_HELPER_WINDOW_2", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), kErrorCannotFindWindowClass);

    const HWND window = CreateWindowEx(0, L"_Helper_Window_1", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr);
    ASSERT_NE(window, nullptr);
    // Unregistering fails while a window of the class exists. Once the window is gone it succeeds,
    // and a second try fails with kErrorClassDoesNotExist.
    EXPECT_FALSE(UnregisterClass(L"_HELPER_WINDOW_1"));
    EXPECT_EQ(GetLastError(), kErrorClassHasWindows);

    DestroyWindow(window);
    EXPECT_TRUE(UnregisterClass(L"_HELPER_WINDOW_1"));
    EXPECT_FALSE(UnregisterClass(L"_HELPER_WINDOW_1"));
    EXPECT_EQ(GetLastError(), kErrorClassDoesNotExist);
}

// Holds the procedure that SubclassProcedure replaced, so that other messages can be forwarded to
// it.
WNDPROC gSubclassedProcedure = nullptr;

LRESULT SubclassProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_USER) {
        return 99;
    }
    // Messages other than WM_USER go on to the ScriptedWindow procedure, which still logs and
    // answers them.
    return CallWindowProc(gSubclassedProcedure, window, message, wParam, lParam);
}

TEST(WindowTest, LongValuesHoldUserDataStylesAndASubclassingProcedure)
{
    ScriptedWindow window([](UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        return message == WM_USER || message == WM_USER + 1 ? std::optional<LRESULT>(5) : std::nullopt;
    });
    const HWND handle = window.Handle();

    gSubclassedProcedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(handle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SubclassProcedure)));
    ASSERT_NE(gSubclassedProcedure, nullptr);
    EXPECT_EQ(SendMessage(handle, WM_USER, 0, 0), 99);
    // WM_USER + 1 passes through the subclass to the scripted handler's 5, while the subclass
    // answers WM_USER itself with 99.
    EXPECT_EQ(SendMessage(handle, WM_USER + 1, 0, 0), 5);
    PostMessage(handle, WM_USER, 0, 0);
    MSG message;
    ASSERT_TRUE(PeekMessage(message, handle, 0, 0, PM_REMOVE));
    // A posted message, once dispatched, reaches the replacement procedure just as a sent one
    // does.
    EXPECT_EQ(DispatchMessage(message), 99);

    EXPECT_EQ(SetWindowLongPtr(handle, GWL_STYLE, 0x00C00000), 0);
    // Each set returns the old style: 0 at first, then 0x00C00000.
    EXPECT_EQ(SetWindowLongPtr(handle, GWL_STYLE, 0x00040000), 0x00C00000);
    EXPECT_EQ(GetWindowLongPtr(handle, GWL_STYLE), 0x00040000);
    EXPECT_EQ(SetWindowLongPtr(handle, GWL_EXSTYLE, 0x00080000), 0);
    EXPECT_EQ(GetWindowLongPtr(handle, GWL_EXSTYLE), 0x00080000);

    EXPECT_EQ(GetWindowLongPtr(handle, 12345), 0);
    EXPECT_EQ(GetLastError(), kErrorInvalidIndex);
    SetLastError(0);
    // A null procedure is refused: the call returns 0 and sets kErrorInvalidParameter.
    EXPECT_EQ(SetWindowLongPtr(handle, GWLP_WNDPROC, 0), 0);
    EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
}

TEST(WindowTest, DestroyingAWindowDestroysTheWindowsItParents)
{
    // The parent gets no handler and a null parent. Its children pass a window handle instead of
    // HWND_MESSAGE.
    ScriptedWindow parent({}, nullptr);
    ScriptedWindow child({}, parent.Handle());
    ScriptedWindow grandChild({}, child.Handle());
    EXPECT_EQ(GetParent(child.Handle()), parent.Handle());

    ASSERT_TRUE(DestroyWindow(parent.Handle()));
    EXPECT_FALSE(IsWindow(child.Handle()));
    EXPECT_FALSE(IsWindow(grandChild.Handle()));
    // The grandchild gets each destruction message exactly once, so destroying the parent reaches
    // two levels down.
    EXPECT_EQ(grandChild.CountOf(WM_DESTROY, 0), 1);
    EXPECT_EQ(grandChild.CountOf(WM_NCDESTROY, 0), 1);
}

TEST(WindowTest, CloseDestroysAWindowByDefault)
{
    ScriptedWindow window;
    PostMessage(window.Handle(), WM_CLOSE, 1, 0);
    // No handler answers WM_CLOSE, so DefWindowProc destroys the window.
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(window.Handle()); }));
    EXPECT_EQ(window.CountOf(WM_CLOSE, 1), 1);
}

TEST(WindowTest, EnablingReportsThePreviousStateAndNotifiesChanges)
{
    ScriptedWindow window;
    EXPECT_TRUE(IsWindowEnabled(window.Handle()));
    // EnableWindow returns whether the window was disabled before: false the first time, true when
    // it is disabled again.
    EXPECT_FALSE(EnableWindow(window.Handle(), false));
    EXPECT_FALSE(IsWindowEnabled(window.Handle()));
    EXPECT_TRUE(EnableWindow(window.Handle(), false));
    EXPECT_TRUE(EnableWindow(window.Handle(), true));
    // Only real changes send WM_ENABLE: once with 0 on the first disable and once with 1 on
    // enable. The repeated disable sends nothing.
    EXPECT_EQ(window.CountOf(WM_ENABLE, 0), 1);
    EXPECT_EQ(window.CountOf(WM_ENABLE, 1), 1);
}

TEST(WindowTest, WindowsBelongToTheThreadThatMadeThem)
{
    ScriptedWindow window;
    // Starts true, so the false expectation proves that DestroyWindow failed.
    bool destroyedFromOtherThread = true;
    ErrorCode otherThreadError = 0;
    HWND madeByEndedThread = nullptr;
    ThreadId endedThread = 0;
    std::thread([&] {
        destroyedFromOtherThread = DestroyWindow(window.Handle());
        otherThreadError = GetLastError();
        madeByEndedThread = CreatePlainWindow();
        endedThread = GetCurrentThreadId();
    }).join();

    EXPECT_FALSE(destroyedFromOtherThread);
    EXPECT_EQ(otherThreadError, kErrorAccessDenied);
    EXPECT_TRUE(IsWindow(window.Handle()));

    ASSERT_NE(madeByEndedThread, nullptr);
    // The thread has been joined, so the window it made is gone, and its id no longer names a
    // thread for PostThreadMessage.
    EXPECT_FALSE(IsWindow(madeByEndedThread)) << "a thread's windows end with it";
    EXPECT_FALSE(PostMessage(madeByEndedThread, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), kErrorInvalidWindowHandle);
    EXPECT_FALSE(PostThreadMessage(endedThread, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), kErrorInvalidThreadId);
}

}  // namespace
}  // namespace platform
