#pragma once

#include "logger/FileLogger.h"
#include "logger/TraceLogger.h"

// The logging pair: one line to the file log with the caller's source location and the same
// line to the trace channel without it. Formats are wide, with the program's printf
// conventions (text/Format.h); pass strings as .c_str(). Any thread may log: both loggers are
// process-wide singletons that live until exit and write each line whole under their own
// lock. The file logger is opened by the application's start-up on the main thread.
inline constexpr int kLogInfo = BaseLogger::kLevelInfo;
inline constexpr int kLogWarn = BaseLogger::kLevelWarn;
inline constexpr int kLogError = BaseLogger::kLevelError;

#define VN_LOG(level, format, ...)                                                               \
    do {                                                                                         \
        FileLogger::GetInstance()->PrintWithSource((level), __LINE__, L"" __FILE__, format,      \
                                                   ##__VA_ARGS__);                               \
        TraceLogger::GetInstance()->Print((level), format, ##__VA_ARGS__);                       \
    } while (0)

#define VN_INFO(format, ...) VN_LOG(kLogInfo, format, ##__VA_ARGS__)
#define VN_WARN(format, ...) VN_LOG(kLogWarn, format, ##__VA_ARGS__)
#define VN_ERRO(format, ...) VN_LOG(kLogError, format, ##__VA_ARGS__)
