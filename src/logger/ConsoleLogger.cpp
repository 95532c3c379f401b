/*
 * Writes each line to standard output as UTF-8 and flushes at once, but only when options are set
 * and enabled_ is true.
 */
#include "logger/ConsoleLogger.h"

#include <cstdio>

#include "platform/TextConversion.h"

bool ConsoleLogger::IsEnabled() const
{
    return HasOptions() && enabled_;
}

void ConsoleLogger::Write(const std::wstring& line)
{
    const std::string text = platform::WideToUtf8(line);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}
