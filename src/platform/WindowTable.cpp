/*
 * Holds every live window's record in a hash map keyed by its handle, behind one mutex that each
 * method holds for its whole body. Lookups return copies. Update runs a caller's change on the
 * stored record while the lock is held, so that change must not call back into the table.
 */
#include "platform/WindowTable.h"

#include <algorithm>

namespace platform {

WindowTable& WindowTable::Instance()
{
    // Never deleted, so the table outlives static destruction.
    static auto* instance = new WindowTable;
    return *instance;
}

HWND WindowTable::Add(WindowRecord record)
{
    std::lock_guard lock(mutex_);
    // Handles count up from 0x10000 in steps of 4: the first window gets 0x10000, the second
    // 0x10004, and null is never produced.
    const HWND window = reinterpret_cast<HWND>(nextHandle_);
    nextHandle_ += 4;
    windows_.emplace(window, std::move(record));
    return window;
}

void WindowTable::Remove(HWND window)
{
    std::lock_guard lock(mutex_);
    // Erasing an unknown or already removed handle does nothing.
    windows_.erase(window);
}

bool WindowTable::Contains(HWND window) const
{
    std::lock_guard lock(mutex_);
    return windows_.count(window) != 0;
}

std::optional<WindowRecord> WindowTable::Find(HWND window) const
{
    std::lock_guard lock(mutex_);
    const auto found = windows_.find(window);
    if (found == windows_.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::optional<ThreadId> WindowTable::OwnerThread(HWND window) const
{
    std::lock_guard lock(mutex_);
    const auto found = windows_.find(window);
    if (found == windows_.end()) {
        return std::nullopt;
    }
    return found->second.ownerThread;
}

WNDPROC WindowTable::Procedure(HWND window) const
{
    std::lock_guard lock(mutex_);
    const auto found = windows_.find(window);
    return found == windows_.end() ? nullptr : found->second.procedure;
}

bool WindowTable::Update(HWND window, const std::function<void(WindowRecord&)>& change)
{
    std::lock_guard lock(mutex_);
    const auto found = windows_.find(window);
    if (found == windows_.end()) {
        return false;
    }
    // The change works on the stored record itself, not a copy, and is done before the lock is
    // released.
    change(found->second);
    return true;
}

std::vector<HWND> WindowTable::ChildrenOf(HWND window) const
{
    std::lock_guard lock(mutex_);
    std::vector<HWND> children;
    // Only direct children are returned, in the map's unspecified order; a whole subtree needs
    // repeated calls.
    for (const auto& [handle, record] : windows_) {
        if (record.parent == window) {
            children.push_back(handle);
        }
    }
    return children;
}

void WindowTable::RemoveWindowsOfThread(ThreadId thread)
{
    std::lock_guard lock(mutex_);
    // Removes the records without running any window procedure.
    std::erase_if(windows_, [&](const auto& entry) { return entry.second.ownerThread == thread; });
}

bool WindowTable::HasWindowsOfClass(const std::wstring& classKey) const
{
    std::lock_guard lock(mutex_);
    return std::any_of(windows_.begin(), windows_.end(),
                       [&](const auto& entry) { return entry.second.classKey == classKey; });
}

}  // namespace platform
