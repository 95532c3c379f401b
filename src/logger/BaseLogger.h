#pragma once

#include <cstdarg>
#include <memory>
#include <string>

#include "logger/LogOptions.h"
#include "thread/CriticalLock.h"

// The formatting core shared by the loggers: one line per call, built and delivered under the
// logger's lock so that lines of different threads never mix. A disabled logger formats
// nothing. Formats are wide, with the program's printf conventions (text/Format.h). Nothing
// here throws or reports a failure.
class BaseLogger {
public:
    static constexpr int kLevelInfo = 0;
    static constexpr int kLevelWarn = 1;
    static constexpr int kLevelError = 2;

    BaseLogger(const BaseLogger&) = delete;
    BaseLogger& operator=(const BaseLogger&) = delete;
    virtual ~BaseLogger() = default;

    // A level other than the three above gets no level tag.
    void Print(int level, const wchar_t* format, ...);
    // The same, with "[file:line]" before the message.
    void PrintWithSource(int level, int line, const wchar_t* file, const wchar_t* format, ...);
    // `text` is the whole message, never a format.
    void Info(const std::wstring& text);
    void Error(const std::wstring& text);

    // Lines formatted from now on use `options`; null disables the logger.
    void SetOptions(std::unique_ptr<LogOptions> options);

    virtual bool IsEnabled() const = 0;

protected:
    BaseLogger();

    // Delivers one finished line to the sink; called under the logger's lock.
    virtual void Write(const std::wstring& line) = 0;

    bool HasOptions() const { return options_ != nullptr; }
    CCriticalLock& Lock() { return lock_; }

private:
    struct SourceLocation {
        const wchar_t* file;
        int line;
    };

    void PrintLine(int level, const SourceLocation* source, const wchar_t* format, va_list arguments);
    std::wstring Prefix(int level) const;

    std::unique_ptr<LogOptions> options_;
    CCriticalLock lock_;
};
