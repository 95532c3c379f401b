#include "logger/TraceLogger.h"

#include "logger/CoreLogReceiver.h"
#include "platform/DebugOutput.h"

TraceLogger::TraceLogger()
{
    ConnectCoreLog();
}

bool TraceLogger::IsEnabled() const
{
    return HasOptions() && enabled_;
}

void TraceLogger::Write(const std::wstring& line)
{
    platform::OutputDebugString(line);
}
