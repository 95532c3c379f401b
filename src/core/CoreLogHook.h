#pragma once

#include <string>

// The core classes log before the loggers are built on top of them: they hand each finished
// line to this hook, and the logging area connects its logging pair here. Without a
// receiver the lines are dropped.
namespace corelog {

inline constexpr int kLevelInfo = 0;
inline constexpr int kLevelWarn = 1;
inline constexpr int kLevelError = 2;

using Receiver = void (*)(int level, const char* sourceFile, int sourceLine, const std::wstring& message);

void SetReceiver(Receiver receiver);
void Write(int level, const char* sourceFile, int sourceLine, const std::wstring& message);

}  // namespace corelog
