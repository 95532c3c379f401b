/*
 * Builds and formats core exceptions and logs them through the core log hook.
 */
#include "core/ExceptionImpl.h"

#include <utility>

#include "core/CoreLogHook.h"
#include "text/Format.h"
#include "text/StringUtils.h"

// A null sourceFile gives an empty file name instead of converting null.
IException::IException(std::int32_t code, std::wstring message, const char* sourceFile, std::int32_t sourceLine)
    : code_(code),
      message_(std::move(message)),
      file_(sourceFile == nullptr ? std::wstring() : AnsiToWide(sourceFile)),
      line_(sourceLine)
{
}

std::wstring& IException::Format(std::wstring& text) const
{
    text = FormatW(L"[Exception]%s(%d): code:%d errMsg:%s", file_.c_str(), line_, code_, message_.c_str());
    return text;
}

bool IException::OnLog(const std::wstring&)
{
    return true;
}

bool IException::Log()
{
    std::wstring text;
    Format(text);
    // This file's own place is passed as the log site; the raising site appears only inside the
    // text.
    corelog::Write(corelog::kLevelError, __FILE__, __LINE__, text);
    // OnLog's result is ignored, and Log reports true in every case.
    OnLog(text);
    return true;
}

CFileExException::CFileExException() : IException(0, std::wstring(), nullptr, 0) {}

CFileExException::CFileExException(std::int32_t code, std::wstring message, const char* sourceFile,
                                   std::int32_t sourceLine)
    : IException(code, std::move(message), sourceFile, sourceLine)
{
}

ProtoValueException::ProtoValueException(std::int32_t code, std::wstring message, const char* sourceFile,
                                         std::int32_t sourceLine)
    : IException(code, std::move(message), sourceFile, sourceLine)
{
}
