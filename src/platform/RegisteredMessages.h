#pragma once

#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/WindowTypes.h"

namespace platform {

// Message ids shared by name across the process, in kFirstRegisteredMessage..kLastRegisteredMessage.
class RegisteredMessages {
public:
    static RegisteredMessages& Instance();

    // The same name (in any case) always gets the same id; 0 with a last error on failure.
    UINT Register(const std::wstring& name);

private:
    std::mutex mutex_;
    std::unordered_map<std::wstring, UINT> ids_;
};

UINT RegisterWindowMessage(const std::wstring& name);

}  // namespace platform
