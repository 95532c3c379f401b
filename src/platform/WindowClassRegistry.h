#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/WindowTypes.h"

namespace platform {

// The process's window classes by name (compared without regard to case).
class WindowClassRegistry {
public:
    static WindowClassRegistry& Instance();

    // The class's atom, or 0 with the last error 1410 when the name is taken (87 when empty).
    ATOM Register(const WNDCLASS& windowClass);
    // Fails with 1411 for an unknown class and 1412 while windows of the class exist.
    bool Unregister(const std::wstring& className);
    std::optional<WNDCLASS> Find(const std::wstring& className) const;

private:
    struct Entry {
        WNDCLASS windowClass;
        ATOM atom;
    };

    ATOM UnusedAtom() const;

    mutable std::mutex mutex_;
    std::map<std::wstring, Entry> classes_;
};

ATOM RegisterClass(const WNDCLASS& windowClass);
bool UnregisterClass(const std::wstring& className);

}  // namespace platform
