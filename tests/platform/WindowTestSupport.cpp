/*
 * Test helpers for the window layer. ScriptedWindow registers its class once and creates its
 * window with itself as the create parameter. Its static procedure recovers the object from
 * GWLP_USERDATA, logs each message, and lets the handler answer before falling back to
 * DefWindowProc. PumpUntil runs a message loop whose time limit comes from a thread timer.
 */
#include "WindowTestSupport.h"

#include "platform/MessageLoop.h"
#include "platform/Messages.h"
#include "platform/Timers.h"
#include "platform/Window.h"
#include "platform/WindowClassRegistry.h"

namespace platform::testing {

namespace {
void RegisterOnce(const wchar_t* className, WNDPROC procedure)
{
    // Registering again would fail, so the registry is checked first; every ScriptedWindow shares
    // one class.
    if (!WindowClassRegistry::Instance().Find(className)) {
        RegisterClass(WNDCLASS{className, procedure, 0});
    }
}
}  // namespace

ScriptedWindow::ScriptedWindow(Handler handler, HWND parent) : handler_(std::move(handler))
{
    RegisterOnce(ClassName(), &ScriptedWindow::Procedure);
    // `this` becomes createParams, which Procedure stores in the user data at WM_NCCREATE.
    handle_ = CreateWindowEx(0, ClassName(), L"", 0, 0, 0, 0, 0, parent, this);
}

ScriptedWindow::~ScriptedWindow()
{
    if (IsWindow(handle_)) {
        // Clearing the user data first sends the destruction messages straight to DefWindowProc.
        // The object being destroyed therefore has no handler or log touched.
        SetWindowLongPtr(handle_, GWLP_USERDATA, 0);
        DestroyWindow(handle_);
    }
}

const wchar_t* ScriptedWindow::ClassName()
{
    return L"ScriptedWindow";
}

std::vector<UINT> ScriptedWindow::ReceivedIds() const
{
    std::vector<UINT> ids;
    for (const MSG& message : received_) {
        ids.push_back(message.message);
    }
    return ids;
}

int ScriptedWindow::CountOf(UINT message, WPARAM wParam) const
{
    int count = 0;
    for (const MSG& seen : received_) {
        count += seen.message == message && seen.wParam == wParam ? 1 : 0;
    }
    return count;
}

LRESULT ScriptedWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        // Stored before the lookup below, so WM_NCCREATE itself is logged. Any message that finds
        // no user data goes straight to DefWindowProc.
        SetWindowLongPtr(window, GWLP_USERDATA,
                         reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCT*>(lParam)->createParams));
    }
    auto* self = reinterpret_cast<ScriptedWindow*>(GetWindowLongPtr(window, GWLP_USERDATA));
    if (self == nullptr) {
        return DefWindowProc(window, message, wParam, lParam);
    }
    self->received_.push_back(MSG{window, message, wParam, lParam, 0});
    if (message == WM_NCCREATE || message == WM_CREATE) {
        self->createParamsSeen_.push_back(reinterpret_cast<CREATESTRUCT*>(lParam)->createParams);
    }
    if (self->handler_) {
        // A handler that returns nullopt leaves the message to DefWindowProc.
        if (const auto result = self->handler_(message, wParam, lParam)) {
            return *result;
        }
    }
    return DefWindowProc(window, message, wParam, lParam);
}

HWND CreatePlainWindow()
{
    RegisterOnce(L"PlainWindow", &DefWindowProc);
    return CreateWindowEx(0, L"PlainWindow", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr);
}

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    // A thread timer with no procedure, recognised by its id; with the default limit its period is
    // 20000 ms.
    const UINT_PTR watchdog = SetTimer(nullptr, 0, static_cast<UINT>(limit.count()), nullptr);
    MSG message;
    while (!done() && GetMessage(message, nullptr, 0, 0) > 0) {
        // The watchdog's WM_TIMER ends the loop instead of being dispatched, and done() is checked
        // once more for the result.
        if (message.message == WM_TIMER && message.hwnd == nullptr && message.wParam == watchdog) {
            break;
        }
        DispatchMessage(message);
    }
    // Killed on every exit, so a nested or later PumpUntil never sees a stale watchdog.
    KillTimer(nullptr, watchdog);
    return done();
}

}  // namespace platform::testing
