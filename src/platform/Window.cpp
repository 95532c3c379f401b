/*
 * Implements windows as records in a shared WindowTable keyed by HWND, with procedures reached
 * through SendMessage. CreateWindowEx looks up the class, adds a record owned by the calling
 * thread, then sends WM_NCCREATE and WM_CREATE; a refusal removes the window again. DestroyWindow
 * sends WM_DESTROY, destroys children recursively, kills the window's timers, sends WM_NCDESTROY
 * and removes the record. A destroying flag stops re-entrant calls from repeating this. The
 * accessors read or change record fields through the table's Find and Update.
 */
#include "platform/Window.h"

#include <utility>

#include "platform/AtomName.h"
#include "platform/CurrentThread.h"
#include "platform/MessageQueue.h"
#include "platform/MessageSending.h"
#include "platform/Messages.h"
#include "platform/WindowClassRegistry.h"
#include "platform/WindowTable.h"

namespace platform {

namespace {

// Removes a window that its own procedure refused during creation.
HWND RefuseCreation(HWND window, bool sendDestroy)
{
    // A WM_CREATE refusal runs the full destruction. A WM_NCCREATE refusal sends only
    // WM_NCDESTROY, since WM_CREATE never arrived.
    if (sendDestroy) {
        DestroyWindow(window);
    } else {
        SendMessage(window, WM_NCDESTROY, 0, 0);
        WindowTable::Instance().Remove(window);
    }
    SetLastError(kErrorInvalidWindowHandle);
    return nullptr;
}

}  // namespace

HWND CreateWindowEx(std::uint32_t exStyle, const std::wstring& className, const std::wstring& windowName,
                    std::uint32_t style, int x, int y, int width, int height, HWND parent, void* createParams)
{
    const auto windowClass = WindowClassRegistry::Instance().Find(className);
    if (!windowClass) {
        SetLastError(kErrorCannotFindWindowClass);
        return nullptr;
    }
    // HWND_MESSAGE leaves the record without a parent, while CREATESTRUCT still carries the parent
    // as passed.
    const bool messageOnly = parent == HWND_MESSAGE;
    if (!messageOnly && parent != nullptr && !IsWindow(parent)) {
        SetLastError(kErrorInvalidWindowHandle);
        return nullptr;
    }
    // Messages posted to the window need its thread's queue, and the queue ends its windows
    // with the thread.
    MessageQueue::ForCurrentThread();

    WindowRecord record;
    record.classKey = FoldAtomName(className);
    record.procedure = windowClass->windowProcedure;
    record.style = style;
    record.exStyle = exStyle;
    record.parent = messageOnly ? nullptr : parent;
    record.ownerThread = GetCurrentThreadId();
    // The window is in the table before WM_NCCREATE, so its procedure can already call functions
    // on it.
    const HWND window = WindowTable::Instance().Add(std::move(record));

    CREATESTRUCT creation{createParams, parent, x, y, width, height, style, exStyle, windowName, className};
    const LPARAM creationParam = reinterpret_cast<LPARAM>(&creation);
    // A refusal is 0 from WM_NCCREATE or -1 from WM_CREATE; DefWindowProc returns 1 for
    // WM_NCCREATE, so by default creation proceeds.
    if (SendMessage(window, WM_NCCREATE, 0, creationParam) == 0) {
        return RefuseCreation(window, false);
    }
    if (SendMessage(window, WM_CREATE, 0, creationParam) == -1) {
        return RefuseCreation(window, true);
    }
    return window;
}

bool DestroyWindow(HWND window)
{
    auto& table = WindowTable::Instance();
    const auto record = table.Find(window);
    if (!record) {
        SetLastError(kErrorInvalidWindowHandle);
        return false;
    }
    // Only the owner thread may destroy a window, which also makes the timer list below that
    // thread's own.
    if (record->ownerThread != GetCurrentThreadId()) {
        SetLastError(kErrorAccessDenied);
        return false;
    }
    // A re-entrant call, for example from a WM_DESTROY handler, succeeds without repeating the
    // sequence.
    if (record->destroying) {
        return true;
    }
    // The flag is set before WM_DESTROY so that re-entrant calls stop at the check above.
    table.Update(window, [](WindowRecord& destroyed) { destroyed.destroying = true; });
    SendMessage(window, WM_DESTROY, 0, 0);
    // Children go after the parent's WM_DESTROY, each completing its own sequence before the
    // parent's WM_NCDESTROY.
    for (const HWND child : table.ChildrenOf(window)) {
        DestroyWindow(child);
    }
    MessageQueue::ForCurrentThread()->Timers().KillWindowTimers(window);
    SendMessage(window, WM_NCDESTROY, 0, 0);
    table.Remove(window);
    return true;
}

bool IsWindow(HWND window)
{
    return WindowTable::Instance().Contains(window);
}

HWND GetParent(HWND window)
{
    const auto record = WindowTable::Instance().Find(window);
    if (!record) {
        SetLastError(kErrorInvalidWindowHandle);
        return nullptr;
    }
    return record->parent;
}

ThreadId GetWindowThreadProcessId(HWND window, std::uint32_t* processId)
{
    const auto owner = WindowTable::Instance().OwnerThread(window);
    if (!owner) {
        SetLastError(kErrorInvalidWindowHandle);
        return 0;
    }
    // Every window is in this process, so the current process id is reported.
    if (processId != nullptr) {
        *processId = GetCurrentProcessId();
    }
    return *owner;
}

bool EnableWindow(HWND window, bool enable)
{
    bool wasEnabled = false;
    if (!WindowTable::Instance().Update(window, [&](WindowRecord& record) {
            wasEnabled = record.enabled;
            record.enabled = enable;
        })) {
        SetLastError(kErrorInvalidWindowHandle);
        return false;
    }
    if (wasEnabled != enable) {
        SendMessage(window, WM_ENABLE, enable ? 1 : 0, 0);
    }
    // Returns whether the window was disabled before. For example, enabling a disabled window
    // sends WM_ENABLE with 1 and returns true.
    return !wasEnabled;
}

bool IsWindowEnabled(HWND window)
{
    const auto record = WindowTable::Instance().Find(window);
    // An unknown window reports false without setting a last error.
    return record && record->enabled;
}

LONG_PTR GetWindowLongPtr(HWND window, int index)
{
    const auto record = WindowTable::Instance().Find(window);
    if (!record) {
        SetLastError(kErrorInvalidWindowHandle);
        return 0;
    }
    // Only these four indexes are known; any other returns 0 with invalid-index.
    switch (index) {
    case GWLP_USERDATA:
        return record->userData;
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(record->procedure);
    case GWL_STYLE:
        return record->style;
    case GWL_EXSTYLE:
        return record->exStyle;
    default:
        SetLastError(kErrorInvalidIndex);
        return 0;
    }
}

LONG_PTR SetWindowLongPtr(HWND window, int index, LONG_PTR value)
{
    // A null procedure is refused before the record is touched.
    if (index == GWLP_WNDPROC && value == 0) {
        SetLastError(kErrorInvalidParameter);
        return 0;
    }
    LONG_PTR previous = 0;
    bool knownIndex = true;
    const bool found = WindowTable::Instance().Update(window, [&](WindowRecord& record) {
        switch (index) {
        case GWLP_USERDATA:
            previous = std::exchange(record.userData, value);
            break;
        case GWLP_WNDPROC:
            previous = reinterpret_cast<LONG_PTR>(std::exchange(record.procedure, reinterpret_cast<WNDPROC>(value)));
            break;
        case GWL_STYLE:
            // Styles keep only the low 32 bits of `value`.
            previous = std::exchange(record.style, static_cast<std::uint32_t>(value));
            break;
        case GWL_EXSTYLE:
            previous = std::exchange(record.exStyle, static_cast<std::uint32_t>(value));
            break;
        default:
            knownIndex = false;
        }
    });
    if (!found) {
        SetLastError(kErrorInvalidWindowHandle);
        return 0;
    }
    // An unknown index leaves the record unchanged and returns 0 with invalid-index; an unknown
    // window is reported first.
    if (!knownIndex) {
        SetLastError(kErrorInvalidIndex);
    }
    return previous;
}

LRESULT CallWindowProc(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A null procedure yields 0 without a call.
    return procedure == nullptr ? 0 : procedure(window, message, wParam, lParam);
}

LRESULT DefWindowProc(HWND window, UINT message, WPARAM, LPARAM)
{
    switch (message) {
    case WM_NCCREATE:
        return 1;
    // WM_CLOSE destroys the window by default. Apart from WM_NCCREATE's 1, every message returns
    // 0.
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    default:
        return 0;
    }
}

}  // namespace platform
