/*
 * Builds each log line from a level tag, then a timestamp and the process and thread ids as the
 * options' flags choose, an optional source location, the formatted message and an optional CRLF,
 * and hands it to the subclass's Write. All of this, the enabled check included, runs under the
 * logger's lock.
 */
#include "logger/BaseLogger.h"

#include <exception>

#include "platform/CurrentThread.h"
#include "platform/SystemTime.h"
#include "platform/TickCount.h"
#include "thread/CriticalLockGuard.h"
#include "text/Format.h"

namespace {

// The longest prefix piece, and the longest source location, a line carries.
constexpr std::size_t kPieceLimit = 63;
constexpr std::size_t kSourceLimit = 2047;

void AppendPiece(std::wstring& line, const std::wstring& piece, std::size_t limit = kPieceLimit)
{
    // append(piece, 0, limit) keeps at most limit characters, so a long piece is cut rather than
    // refused.
    line.append(piece, 0, limit);
}

const wchar_t* LevelName(int level)
{
    switch (level) {
    case BaseLogger::kLevelInfo:
        return L"INFO";
    case BaseLogger::kLevelWarn:
        return L"WARN";
    case BaseLogger::kLevelError:
        return L"ERRO";
    default:
        return nullptr;
    }
}

std::wstring Timestamp()
{
    const platform::SystemTime now = platform::GetLocalTime();
    const std::wstring clock = FormatW(L"[%04u-%02u-%02u %02u:%02u:%02u]", now.year, now.month, now.day, now.hour,
                                       now.minute, now.second);
    // The tick count is written beside the local wall-clock time.
    return FormatW(L"%s[tick:%u]", clock.c_str(), platform::GetTickCount());
}

}  // namespace

BaseLogger::BaseLogger()
{
    // Starts with default options, so a new logger keeps options until SetOptions(null).
    SetOptions(std::make_unique<LogOptions>());
}

void BaseLogger::SetOptions(std::unique_ptr<LogOptions> options)
{
    CCriticalLockGuard guard(&lock_);
    options_ = std::move(options);
}

void BaseLogger::Print(int level, const wchar_t* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    PrintLine(level, nullptr, format, arguments);
    va_end(arguments);
}

void BaseLogger::PrintWithSource(int level, int line, const wchar_t* file, const wchar_t* format, ...)
{
    const SourceLocation source{file, line};
    va_list arguments;
    va_start(arguments, format);
    PrintLine(level, &source, format, arguments);
    va_end(arguments);
}

void BaseLogger::Info(const std::wstring& text)
{
    // The text goes through %s, so a percent sign in it is printed and never read as a conversion.
    Print(kLevelInfo, L"%s", text.c_str());
}

void BaseLogger::Error(const std::wstring& text)
{
    Print(kLevelError, L"%s", text.c_str());
}

void BaseLogger::PrintLine(int level, const SourceLocation* source, const wchar_t* format, va_list arguments)
{
    CCriticalLockGuard guard(&lock_);
    // Checked under the lock, so options_ cannot change between this check and the reads of it
    // below.
    if (!IsEnabled()) {
        return;
    }
    try {
        std::wstring line = Prefix(level);
        if (source != nullptr) {
            AppendPiece(line, FormatW(L"[%s:%d]", source->file, source->line), kSourceLimit);
        }
        line += VFormatW(format, arguments);
        if (options_->appendNewline != 0) {
            line += L"\r\n";
        }
        Write(line);
    } catch (const std::exception&) {
        // A line that cannot be built (out of memory) is lost; the caller never hears of it.
    }
}

std::wstring BaseLogger::Prefix(int level) const
{
    std::wstring prefix;
    if (const wchar_t* name = LevelName(level)) {
        // [%4s] pads to four characters, and each of the three names is already four long.
        AppendPiece(prefix, FormatW(L"[%4s]", name));
    }
    const std::uint32_t flags = options_->flags;
    if ((flags & LogOptions::kTimestamp) != 0) {
        AppendPiece(prefix, Timestamp());
    }
    if ((flags & LogOptions::kProcessId) != 0) {
        AppendPiece(prefix, FormatW(L"[pid:%d]", static_cast<int>(platform::GetCurrentProcessId())));
    }
    if ((flags & LogOptions::kThreadId) != 0) {
        AppendPiece(prefix, FormatW(L"[tid:%d]", static_cast<int>(platform::GetCurrentThreadId())));
    }
    return prefix;
}
