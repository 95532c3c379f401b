#pragma once

#include <cstdint>
#include <string>

// The exceptions of the core classes: an error code, a message and the place that raised it.
class IException {
public:
    // `sourceFile` is the raising site's path as narrow (ANSI) text.
    IException(std::int32_t code, std::wstring message, const char* sourceFile, std::int32_t sourceLine);
    IException(const IException&) = default;
    IException& operator=(const IException&) = default;
    virtual ~IException() = default;

    // "[Exception]<file>(<line>): code:<code> errMsg:<message>", stored in `text` and returned.
    virtual std::wstring& Format(std::wstring& text) const;
    virtual bool OnLog(const std::wstring& text);
    // Logs the formatted text at level ERRO, then hands it to OnLog.
    virtual bool Log();

    std::int32_t Code() const { return code_; }
    const std::wstring& Message() const { return message_; }
    const std::wstring& File() const { return file_; }
    std::int32_t Line() const { return line_; }

private:
    std::int32_t code_;
    std::wstring message_;
    std::wstring file_;
    std::int32_t line_;
};

class CFileExException : public IException {
public:
    static constexpr std::int32_t kShortWrite = -12;

    CFileExException();
    CFileExException(std::int32_t code, std::wstring message, const char* sourceFile, std::int32_t sourceLine);
};

class ProtoValueException : public IException {
public:
    static constexpr std::int32_t kIndexOutOfRange = 1;
    static constexpr std::int32_t kKeyOnWrongType = 2;
    static constexpr std::int32_t kWrongType = 3;

    ProtoValueException(std::int32_t code, std::wstring message, const char* sourceFile, std::int32_t sourceLine);
};
