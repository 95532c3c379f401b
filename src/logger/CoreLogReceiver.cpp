/*
 * Forwards each line of the core's log hook to two loggers: the file logger with its source
 * location, and the trace logger with the message alone.
 */
#include "logger/CoreLogReceiver.h"

#include <string>

#include "core/CoreLogHook.h"
#include "logger/FileLogger.h"
#include "logger/TraceLogger.h"
#include "platform/TextConversion.h"

namespace {

void ReceiveCoreLine(int level, const char* sourceFile, int sourceLine, const std::wstring& message)
{
    // A null source file is logged as an empty name.
    const std::wstring file = platform::Utf8ToWide(sourceFile != nullptr ? sourceFile : "");
    FileLogger::GetInstance()->PrintWithSource(level, sourceLine, file.c_str(), L"%s", message.c_str());
    TraceLogger::GetInstance()->Print(level, L"%s", message.c_str());
}

}  // namespace

void ConnectCoreLog()
{
    corelog::SetReceiver(&ReceiveCoreLine);
}
