#pragma once

#include <string>

#include "text/Format.h"

// The areas below the loggers (core, util, thread) log before the loggers are built on top of
// them: they hand each finished line to this hook, and the logging area connects its logging
// pair here when its first logger is built. Until then a line goes straight to the trace
// channel, so that nothing written early is lost. Any thread may write; the receiver is
// swapped atomically.
namespace corelog {

inline constexpr int kLevelInfo = 0;
inline constexpr int kLevelWarn = 1;
inline constexpr int kLevelError = 2;

using Receiver = void (*)(int level, const char* sourceFile, int sourceLine, const std::wstring& message);

// Returns the receiver it replaced, so that whoever swaps one in can put the old one back.
Receiver SetReceiver(Receiver receiver);
void Write(int level, const char* sourceFile, int sourceLine, const std::wstring& message);

}  // namespace corelog

#define VN_CORE_LOG(level, format, ...) \
    corelog::Write((level), __FILE__, __LINE__, FormatW(format, ##__VA_ARGS__))
#define VN_CORE_ERRO(format, ...) VN_CORE_LOG(corelog::kLevelError, format, ##__VA_ARGS__)
