#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Splits a command line the way Windows programs receive their arguments. The program name
// ends at the first space outside quotes and keeps its backslashes; later arguments follow
// the quote and backslash rules (2n backslashes before a quote give n and the quote delimits,
// 2n+1 give n and a literal quote, "" inside quotes is a literal quote).
std::vector<std::wstring> SplitCommandLine(std::wstring_view commandLine);

}  // namespace platform
