#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

inline constexpr std::intptr_t kShellErrorNoAssociation = 31;

// Opens a URL or a file (a system path) with the desktop's preferred application through
// xdg-open, without waiting for it, as ShellExecute "open" does. Above 32 on success; 2 for a
// missing file, 3 for a path no drive holds, kShellErrorNoAssociation when xdg-open is not
// installed, another value up to 32 when it cannot be started.
std::intptr_t ShellOpen(std::wstring_view target);

}  // namespace platform
