/*
 * Implements registry keys on top of RegistryStore. Each call takes one process-wide mutex, loads
 * the root's store file, reads or changes it, and saves it back after a change. ChangeStore
 * carries the shared load-change-save path and skips the save when the change reports an error, so
 * a refused delete leaves the file untouched. A key holds only its root and normalized path and
 * never caches store contents.
 */
#include "platform/RegistryKey.h"

#include <mutex>

namespace platform {

namespace {

// Load-change-save of the store files is serialised within the process.
std::mutex gRegistryLock;

// Returns the first failure: the load's last error, then the change's own code, then the save's
// last error.
template <typename Change>
ErrorCode ChangeStore(RegistryRoot root, Change change)
{
    auto store = RegistryStore::Load(root);
    if (!store) {
        return GetLastError();
    }
    const ErrorCode result = change(*store);
    if (result != kErrorSuccess) {
        return result;
    }
    return store->Save() ? kErrorSuccess : GetLastError();
}

}  // namespace

ErrorCode RegistryKey::Open(RegistryRoot root, std::wstring_view subKey, std::optional<RegistryKey>& key)
{
    std::lock_guard lock(gRegistryLock);
    const std::wstring path = RegistryStore::NormalizeKeyPath(subKey);
    const auto store = RegistryStore::Load(root);
    if (!store) {
        return GetLastError();
    }
    // The empty path is the root and always counts as present, so opening "" or a lone backslash
    // succeeds.
    if (!store->HasKey(path)) {
        return kErrorFileNotFound;
    }
    // `key` is assigned only on success; on failure it keeps whatever it held.
    key = RegistryKey(root, path);
    return kErrorSuccess;
}

ErrorCode RegistryKey::Create(RegistryRoot root, std::wstring_view subKey, std::optional<RegistryKey>& key)
{
    std::lock_guard lock(gRegistryLock);
    const std::wstring path = RegistryStore::NormalizeKeyPath(subKey);
    const ErrorCode result = ChangeStore(root, [&](RegistryStore& store) {
        store.CreateKey(path);
        return kErrorSuccess;
    });
    if (result == kErrorSuccess) {
        key = RegistryKey(root, path);
    }
    return result;
}

ErrorCode RegistryKey::Delete(RegistryRoot root, std::wstring_view subKey)
{
    std::lock_guard lock(gRegistryLock);
    const std::wstring path = RegistryStore::NormalizeKeyPath(subKey);
    return ChangeStore(root, [&](RegistryStore& store) {
        // This is checked before existence, so the root and any path with descendants give 5 even
        // when the path itself has no record.
        if (path.empty() || store.HasSubkeys(path)) {
            return kErrorAccessDenied;
        }
        if (!store.HasKey(path)) {
            return kErrorFileNotFound;
        }
        store.DeleteKey(path);
        return kErrorSuccess;
    });
}

ErrorCode RegistryKey::QueryValue(std::wstring_view name, RegistryValue& value) const
{
    std::lock_guard lock(gRegistryLock);
    const auto store = RegistryStore::Load(root_);
    if (!store) {
        return GetLastError();
    }
    const RegistryValue* found = store->FindValue(path_, name);
    if (found == nullptr) {
        return kErrorFileNotFound;
    }
    value = *found;
    return kErrorSuccess;
}

ErrorCode RegistryKey::SetValue(std::wstring_view name, const RegistryValue& value) const
{
    std::lock_guard lock(gRegistryLock);
    return ChangeStore(root_, [&](RegistryStore& store) {
        store.SetValue(path_, name, value);
        return kErrorSuccess;
    });
}

ErrorCode RegistryKey::DeleteValue(std::wstring_view name) const
{
    std::lock_guard lock(gRegistryLock);
    return ChangeStore(root_, [&](RegistryStore& store) {
        return store.DeleteValue(path_, name) ? kErrorSuccess : kErrorFileNotFound;
    });
}

}  // namespace platform
