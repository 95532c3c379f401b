/*
 * Keeps one process-wide table from case-folded names to message ids, guarded by a mutex. Ids are
 * handed out in order of first registration, and RegisterWindowMessage is the free entry point
 * onto the single instance.
 */
#include "platform/RegisteredMessages.h"

#include "platform/AtomName.h"
#include "platform/Messages.h"

namespace platform {

RegisteredMessages& RegisteredMessages::Instance()
{
    // Created on first use and never deleted, so the table stays usable even during static
    // destruction.
    static auto* instance = new RegisteredMessages;
    return *instance;
}

UINT RegisteredMessages::Register(const std::wstring& name)
{
    if (name.empty()) {
        SetLastError(kErrorInvalidParameter);
        return 0;
    }
    const std::wstring key = FoldAtomName(name);
    std::lock_guard lock(mutex_);
    if (const auto found = ids_.find(key); found != ids_.end()) {
        return found->second;
    }
    // Ids are never removed, so the size counts earlier names: the third new name gets
    // kFirstRegisteredMessage + 2.
    const UINT id = kFirstRegisteredMessage + static_cast<UINT>(ids_.size());
    if (id > kLastRegisteredMessage) {
        SetLastError(kErrorNotEnoughMemory);
        return 0;
    }
    ids_.emplace(key, id);
    return id;
}

UINT RegisterWindowMessage(const std::wstring& name)
{
    return RegisteredMessages::Instance().Register(name);
}

}  // namespace platform
