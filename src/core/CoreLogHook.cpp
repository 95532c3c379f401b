/*
 * Routes core log lines to a swappable receiver, falling back to the debug trace channel while
 * none is set.
 */
#include "core/CoreLogHook.h"

#include <atomic>

#include "platform/DebugOutput.h"

namespace corelog {

namespace {

std::atomic<Receiver> gReceiver{nullptr};

const wchar_t* LevelName(int level)
{
    // Any level other than info or warn, unknown values included, is shown as ERRO.
    switch (level) {
    case kLevelInfo:
        return L"INFO";
    case kLevelWarn:
        return L"WARN";
    default:
        return L"ERRO";
    }
}

}  // namespace

Receiver SetReceiver(Receiver receiver)
{
    return gReceiver.exchange(receiver);
}

void Write(int level, const char* sourceFile, int sourceLine, const std::wstring& message)
{
    // Loaded once, so a concurrent SetReceiver cannot empty it between the check and the call.
    const Receiver receiver = gReceiver.load();
    if (receiver != nullptr) {
        receiver(level, sourceFile, sourceLine, message);
        return;
    }
    platform::OutputDebugString(FormatW(L"[%s]%s\n", LevelName(level), message.c_str()));
}

}  // namespace corelog
