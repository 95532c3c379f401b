#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/WindowTypes.h"

namespace platform {

// What the platform keeps about one window.
struct WindowRecord {
    std::wstring classKey;  // the class name folded for comparison
    WNDPROC procedure = nullptr;
    LONG_PTR userData = 0;
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
    HWND parent = nullptr;  // parent or owner; null for top-level and message-only windows
    bool enabled = true;
    bool destroying = false;
    ThreadId ownerThread = 0;
};

// Every live window of the process. Handles are never reused, so a destroyed window's handle
// stays invalid. Callers get copies or run short updates under the table's lock; no window
// procedure is ever called with the lock held.
class WindowTable {
public:
    static WindowTable& Instance();

    HWND Add(WindowRecord record);
    void Remove(HWND window);
    bool Contains(HWND window) const;
    std::optional<WindowRecord> Find(HWND window) const;
    std::optional<ThreadId> OwnerThread(HWND window) const;
    WNDPROC Procedure(HWND window) const;
    // Runs `change` on the window's record under the lock; false when there is no such window.
    bool Update(HWND window, const std::function<void(WindowRecord&)>& change);

    std::vector<HWND> ChildrenOf(HWND window) const;
    // A thread's windows end with it, without messages: nobody is left to handle them.
    void RemoveWindowsOfThread(ThreadId thread);
    bool HasWindowsOfClass(const std::wstring& classKey) const;

private:
    mutable std::mutex mutex_;
    std::unordered_map<HWND, WindowRecord> windows_;
    std::uintptr_t nextHandle_ = 0x10000;
};

}  // namespace platform
