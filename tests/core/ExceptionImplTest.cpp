/*
 * Checks the exception types' text and logging. Format builds "[Exception]file(line): code:N
 * errMsg:M" from the fields given at construction, and ProtoValue raises such an exception for a
 * bad index. Log sends that line to the core log receiver at error level and then hands the same
 * text to the virtual OnLog; here OnLog returns true, and so does Log.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/CoreLogHook.h"
#include "core/ExceptionImpl.h"
#include "core/ProtoValue.h"

namespace {

std::vector<std::wstring>& LoggedMessages()
{
    // The receiver lambda captures nothing, so it records into this function-local static instead.
    static std::vector<std::wstring> messages;
    return messages;
}

class CountingException : public CFileExException {
public:
    using CFileExException::CFileExException;
    // Keeps the text it is given and returns true, so the test can compare it with the logged
    // line.
    bool OnLog(const std::wstring& text) override
    {
        handed = text;
        return true;
    }
    std::wstring handed;
};

TEST(ExceptionImplTest, FormatShowsPlaceCodeAndMessage)
{
    const CFileExException error(5, L"M", "F", 28);
    std::wstring text;
    EXPECT_EQ(error.Format(text), L"[Exception]F(28): code:5 errMsg:M");
    EXPECT_EQ(text, L"[Exception]F(28): code:5 errMsg:M");

    // kShortWrite is code -12, and the narrow source path with non-ASCII text comes back intact as
    // a wide string in both Format and File().
    const CFileExException shortWrite(CFileExException::kShortWrite, L"D:\\a.tvdt", "/src/中文/CFileEx.h", 28);
    EXPECT_EQ(shortWrite.Format(text), L"[Exception]/src/中文/CFileEx.h(28): code:-12 errMsg:D:\\a.tvdt");

    const CFileExException copy = shortWrite;
    EXPECT_EQ(copy.Code(), -12);
    EXPECT_EQ(copy.File(), L"/src/中文/CFileEx.h");
    // A default-constructed exception has code 0.
    EXPECT_EQ(CFileExException().Code(), 0);
}

TEST(ExceptionImplTest, ProtoValueExceptionFormat)
{
    try {
        // Indexing an object by position throws; only the fixed code and message are checked, not
        // the file and line part.
        ProtoValue(ProtoValue::kObject)[0];
        FAIL() << "no exception";
    } catch (const IException& error) {
        std::wstring text;
        error.Format(text);
        EXPECT_TRUE(text.starts_with(L"[Exception]"));
        EXPECT_TRUE(text.ends_with(L"code:1 errMsg:ProtoValue operator[int] out of range"));
    }
}

TEST(ExceptionImplTest, LogWritesOneErrorLineThenCallsOnLog)
{
    LoggedMessages().clear();
    const corelog::Receiver previous = corelog::SetReceiver([](int level, const char*, int, const std::wstring& message) {
        EXPECT_EQ(level, corelog::kLevelError);
        LoggedMessages().push_back(message);
    });
    CountingException error(2, L"INVALID_HANDLE_VALUE", "F", 28);
    EXPECT_TRUE(error.Log());
    // The previous receiver is restored right after Log so no other test logs into this list.
    corelog::SetReceiver(previous);
    const std::wstring expected = L"[Exception]F(28): code:2 errMsg:INVALID_HANDLE_VALUE";
    EXPECT_EQ(LoggedMessages(), std::vector<std::wstring>{expected});
    EXPECT_EQ(error.handed, expected);
}

}  // namespace
