#include "logger/TraceLogger.h"

#include "logger/CoreLogReceiver.h"
#include "platform/DebugOutput.h"

TraceLogger::TraceLogger()
{
    ConnectCoreLog();
}

bool TraceLogger::IsEnabled() const
{
    // Without a reader every line would be built only to be dropped, on the download's path too.
    return HasOptions() && enabled_ && platform::DebugOutputWanted();
}

void TraceLogger::Write(const std::wstring& line)
{
    platform::OutputDebugString(line);
}
