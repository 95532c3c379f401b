/*
 * Keeps the process's window classes in a map keyed by the case-folded class name, each entry
 * holding a copy of the registered WNDCLASS and the atom handed out for it. Registration, lookup
 * and removal all run under one mutex. Removal also asks the window table whether any window still
 * uses the class, so the registry lock is held while the table's lock is taken.
 */
#include "platform/WindowClassRegistry.h"

#include <algorithm>

#include "platform/AtomName.h"
#include "platform/Messages.h"
#include "platform/WindowTable.h"

namespace platform {

WindowClassRegistry& WindowClassRegistry::Instance()
{
    // Allocated once and never deleted, so the registry stays usable however late other static
    // objects reach it.
    static auto* instance = new WindowClassRegistry;
    return *instance;
}

ATOM WindowClassRegistry::Register(const WNDCLASS& windowClass)
{
    if (windowClass.className.empty() || windowClass.windowProcedure == nullptr) {
        // A missing window procedure fails the same way as an empty name.
        SetLastError(kErrorInvalidParameter);
        return 0;
    }
    const std::wstring key = FoldAtomName(windowClass.className);
    std::lock_guard lock(mutex_);
    if (classes_.count(key) != 0) {
        SetLastError(kErrorClassAlreadyExists);
        return 0;
    }
    // Choosing the atom and inserting under the same lock means two registrations can never
    // receive the same atom.
    const ATOM atom = UnusedAtom();
    if (atom == 0) {
        SetLastError(kErrorNotEnoughMemory);
        return 0;
    }
    classes_.emplace(key, Entry{windowClass, atom});
    return atom;
}

ATOM WindowClassRegistry::UnusedAtom() const
{
    // The lowest value in the range that no class holds is returned, so an atom freed by
    // Unregister is handed out again; 0 means every value is taken.
    for (UINT candidate = kFirstRegisteredMessage; candidate <= kLastRegisteredMessage; ++candidate) {
        const bool used = std::any_of(classes_.begin(), classes_.end(),
                                      [&](const auto& entry) { return entry.second.atom == candidate; });
        if (!used) {
            return static_cast<ATOM>(candidate);
        }
    }
    return 0;
}

bool WindowClassRegistry::Unregister(const std::wstring& className)
{
    const std::wstring key = FoldAtomName(className);
    std::lock_guard lock(mutex_);
    const auto found = classes_.find(key);
    if (found == classes_.end()) {
        SetLastError(kErrorClassDoesNotExist);
        return false;
    }
    // The registry lock stays held through this check, so the class cannot be re-registered or
    // removed elsewhere between the check and the erase.
    if (WindowTable::Instance().HasWindowsOfClass(key)) {
        SetLastError(kErrorClassHasWindows);
        return false;
    }
    classes_.erase(found);
    return true;
}

std::optional<WNDCLASS> WindowClassRegistry::Find(const std::wstring& className) const
{
    std::lock_guard lock(mutex_);
    // Find hands back a copy of the stored class, so callers never see it change under them.
    const auto found = classes_.find(FoldAtomName(className));
    if (found == classes_.end()) {
        return std::nullopt;
    }
    return found->second.windowClass;
}

ATOM RegisterClass(const WNDCLASS& windowClass)
{
    return WindowClassRegistry::Instance().Register(windowClass);
}

bool UnregisterClass(const std::wstring& className)
{
    return WindowClassRegistry::Instance().Unregister(className);
}

}  // namespace platform
