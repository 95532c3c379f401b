#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/LastError.h"
#include "platform/RegistryStore.h"

namespace platform {

// An open registry key. Like the Win32 registry calls, every operation returns its error code
// (0 on success) instead of setting the last error: 2 for a missing key or value, 5 for deleting
// a key that still has subkeys or the root. Every operation reads the store afresh and writes it
// back atomically, so keys opened anywhere in the process see each other's changes. A key is a
// small value owned by its caller; any thread may use any key, as a process-wide lock orders
// the read-modify-write of the store.
class RegistryKey {
public:
    static ErrorCode Open(RegistryRoot root, std::wstring_view subKey, std::optional<RegistryKey>& key);
    // Opens the key, creating it and its parents when missing.
    static ErrorCode Create(RegistryRoot root, std::wstring_view subKey, std::optional<RegistryKey>& key);
    static ErrorCode Delete(RegistryRoot root, std::wstring_view subKey);

    ErrorCode QueryValue(std::wstring_view name, RegistryValue& value) const;
    // Also brings back the key when it was deleted while open.
    ErrorCode SetValue(std::wstring_view name, const RegistryValue& value) const;
    ErrorCode DeleteValue(std::wstring_view name) const;

private:
    RegistryKey(RegistryRoot root, std::wstring path) : root_(root), path_(std::move(path)) {}

    RegistryRoot root_;
    std::wstring path_;
};

}  // namespace platform
