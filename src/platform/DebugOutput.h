#pragma once

#include <string_view>

namespace platform {

// The debugger channel: the text goes to standard error, as UTF-8 and unchanged, when the
// environment variable VNMINI_TRACE is "1", and is dropped otherwise. Failures are ignored.
void OutputDebugString(std::wstring_view text);
// Whether OutputDebugString writes anything now, so that callers can skip building the text.
bool DebugOutputWanted();

}  // namespace platform
