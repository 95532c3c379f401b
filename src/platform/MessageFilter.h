#pragma once

#include "platform/WindowTypes.h"

namespace platform {

// The window and message range a GetMessage or PeekMessage call asks for; a null window and
// the range 0..0 accept everything.
struct MessageFilter {
    HWND window = nullptr;
    UINT first = 0;
    UINT last = 0;

    bool AcceptsMessage(UINT message) const
    {
        return (first == 0 && last == 0) || (message >= first && message <= last);
    }

    bool Accepts(HWND target, UINT message) const
    {
        return (window == nullptr || target == window) && AcceptsMessage(message);
    }
};

}  // namespace platform
