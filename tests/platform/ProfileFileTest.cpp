/*
 * Checks the emulated private-profile (INI) functions against real files in a per-test directory.
 * Each test writes raw bytes with WriteHostFile and hands the same file to the code under test
 * through SystemPath. It then checks either the returned value and last error, or the exact bytes
 * left on disk read back with ReadHostFile. Reads must follow Windows lookup rules, and writes
 * must keep each file's encoding, leading mark and line ends.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/CDrive.h"
#include "platform/LastError.h"
#include "platform/ProfileFile.h"
#include "platform/TextConversion.h"

namespace platform {
namespace {

using testsupport::ReadHostFile;
using testsupport::WriteHostFile;

// Adds nothing to the base fixture. Tests use its HostPath for direct file access and its
// SystemPath for the path handed to the profile functions.
class ProfileFileTest : public testsupport::CDriveDirectoryTest {};

// A size in characters large enough that no value here is cut short. The size-5 call further down
// shows what a small buffer does.
constexpr std::size_t kBuffer = 2048;

TEST_F(ProfileFileTest, ReadsValuesTheWayWindowsDoes)
{
    // The file mixes cases the reader must handle: a comment, the same key in an earlier section,
    // and a section name padded with spaces. It also has blanks around a key and value, a quoted
    // value, an empty value and a line with no '='. A later section matches Install ignoring case,
    // and its keys are not found, so the first matching section wins.
    WriteHostFile(HostPath("vninstall.ini"),
                  "; install configuration\r\n"
                  "[Other]\r\n"
                  "Url=wrong\r\n"
                  "[ Install ]\r\n"
                  "  url = http://dl.localhost/tvinstaller.exe  \r\n"
                  "Md5=\"0123abcd\"\r\n"
                  "Empty=\r\n"
                  "noequals\r\n"
                  "[install]\r\n"
                  "Version=shadowed\r\n");
    const std::wstring path = SystemPath(L"vninstall.ini");
    // Each case pairs a lookup with the string it must return and the last error it must leave.
    const struct {
        const wchar_t* section;
        const wchar_t* key;
        const wchar_t* expected;
        ErrorCode error;
    } cases[] = {
        {L"Install", L"Url", L"http://dl.localhost/tvinstaller.exe", kErrorSuccess},
        {L"INSTALL", L"MD5", L"0123abcd", kErrorSuccess},
        {L"Install", L"Empty", L"", kErrorSuccess},
        {L"Install", L"Version", L"def", kErrorFileNotFound},
        {L"Install", L"noequals", L"def", kErrorFileNotFound},
        {L"Missing", L"Url", L"def", kErrorFileNotFound},
    };
    for (const auto& c : cases) {
        // Seeding an error no lookup produces proves the call sets the last error itself. It sets
        // success on a hit as well as file not found on a miss.
        SetLastError(kErrorInvalidFunction);
        // Quotes around Md5's value are stripped and names match ignoring case, so MD5 in INSTALL
        // yields 0123abcd.
        EXPECT_EQ(GetPrivateProfileString(c.section, c.key, L"def", path, kBuffer), c.expected) << c.key;
        EXPECT_EQ(GetLastError(), c.error) << c.key;
    }
    // A size of 5 leaves room for four characters plus the terminator, so the URL comes back as
    // http.
    EXPECT_EQ(GetPrivateProfileString(L"Install", L"Url", L"", path, 5), L"http");
    // For a missing file the default is returned with its trailing spaces removed ('0  ' becomes
    // '0') and the error is file not found.
    EXPECT_EQ(GetPrivateProfileString(L"Debug", L"Log", L"0  ", SystemPath(L"missing.ini"), 260), L"0");
    EXPECT_EQ(GetLastError(), kErrorFileNotFound);
    EXPECT_EQ(GetPrivateProfileString(L"Debug", L"Log", L"", L"relative.ini", 260), L"");
}

TEST_F(ProfileFileTest, Utf16FileRoundTripKeepsItsEncoding)
{
    const std::wstring text = L"[Install]\r\nUrl=http://a.localhost/x\r\nVersion=1.2.3\r\n\r\n[Other]\r\nK=v\r\n";
    // The two leading bytes are the UTF-16 little-endian byte-order mark, so the rest of the file
    // must be read as UTF-16.
    WriteHostFile(HostPath("vninstall_1.ini"), "\xFF\xFE" + WideToUtf16Le(text));
    const std::wstring path = SystemPath(L"vninstall_1.ini");
    EXPECT_EQ(GetPrivateProfileString(L"Install", L"Version", L"", path, kBuffer), L"1.2.3");

    // Matching ignores case, so this rewrites the existing Version line in place and keeps the
    // file's own spelling of the key.
    ASSERT_TRUE(WritePrivateProfileString(L"install", L"version", L"2.0", path));
    // A new key goes after the last entry of its section, before the blank line that separates it
    // from Other.
    ASSERT_TRUE(WritePrivateProfileString(L"Install", L"安装", L"Tovik网络", path));
    // An unknown section is appended at the end of the file.
    ASSERT_TRUE(WritePrivateProfileString(L"New", L"Key", L"x", path));
    const std::wstring expected =
        L"[Install]\r\nUrl=http://a.localhost/x\r\nVersion=2.0\r\n安装=Tovik网络\r\n\r\n[Other]\r\nK=v\r\n[New]\r\nKey=x\r\n";
    // The rewritten file must still start with the mark and stay UTF-16, non-ASCII text included.
    EXPECT_EQ(ReadHostFile(HostPath("vninstall_1.ini")), "\xFF\xFE" + WideToUtf16Le(expected));
    EXPECT_EQ(GetPrivateProfileString(L"Install", L"安装", L"", path, kBuffer), L"Tovik网络");
}

TEST_F(ProfileFileTest, Utf8FilesKeepMarkAndLineEnds)
{
    // Each case gives a file's bytes before and after setting StartupWithOS in Config to 0. An
    // existing value is replaced in place, and a file without a final line end keeps that. Added
    // lines, and the end supplied to an unterminated last line, use the end of the file's first
    // line: stray-cr gets LF and cr-at-end gets CRLF.
    const struct {
        const char* name;
        std::string before;
        std::string after;
    } cases[] = {
        {"plain.ini", "# top\n[Config]\nStartupWithOS=1\n", "# top\n[Config]\nStartupWithOS=0\n"},
        {"bom.ini", "\xEF\xBB\xBF[Config]\r\nOther=\xE5\xAE\x89\r\n",
         "\xEF\xBB\xBF[Config]\r\nOther=\xE5\xAE\x89\r\nStartupWithOS=0\r\n"},
        {"noeol.ini", "[Config]\nStartupWithOS=1", "[Config]\nStartupWithOS=0"},
        {"other.ini", "[A]\nk=v", "[A]\nk=v\n[Config]\nStartupWithOS=0\n"},
        // A carriage return is line end only right before a line feed; each line keeps its own end.
        {"stray-cr.ini", "[A]\nk=v\r\r\n", "[A]\nk=v\r\r\n[Config]\nStartupWithOS=0\n"},
        {"mixed.ini", "[A]\r\nk=v\n[Config]\r\nStartupWithOS=1\r\n", "[A]\r\nk=v\n[Config]\r\nStartupWithOS=0\r\n"},
        {"cr-at-end.ini", "[A]\r\nk=v\r", "[A]\r\nk=v\r\r\n[Config]\r\nStartupWithOS=0\r\n"},
    };
    for (const auto& c : cases) {
        WriteHostFile(HostPath(c.name), c.before);
        const std::string name = c.name;
        // The ASCII file name is widened byte by byte to form the program-side path.
        const std::wstring path = SystemPath(std::wstring(name.begin(), name.end()));
        ASSERT_TRUE(WritePrivateProfileString(L"Config", L"StartupWithOS", L"0", path)) << c.name;
        EXPECT_EQ(ReadHostFile(HostPath(c.name)), c.after) << c.name;
    }
    // The value after the UTF-8 mark must be decoded as UTF-8 when read back.
    EXPECT_EQ(GetPrivateProfileString(L"Config", L"Other", L"", SystemPath(L"bom.ini"), kBuffer), L"安");
}

TEST_F(ProfileFileTest, NewFilesAndFailures)
{
    const std::wstring path = SystemPath(L"TovikLaucher.ini");
    // The file does not exist yet. The first write creates it, and the bytes checked below show
    // UTF-8 without a mark and CRLF line ends.
    ASSERT_TRUE(WritePrivateProfileString(L"Tovik-Launcher", L"InstallPath", L"D:\\Tovik网络\\TovikLauncher.exe", path));
    ASSERT_TRUE(WritePrivateProfileString(L"Tovik-Launcher", L"SouiInstallPath", L"x", path));
    EXPECT_EQ(ReadHostFile(HostPath("TovikLaucher.ini")),
              "[Tovik-Launcher]\r\nInstallPath=D:\\Tovik\xE7\xBD\x91\xE7\xBB\x9C\\TovikLauncher.exe\r\nSouiInstallPath=x\r\n");

    // A write under a directory that does not exist fails with path not found; the directory is
    // not created.
    EXPECT_FALSE(WritePrivateProfileString(L"S", L"K", L"V", SystemPath(L"missing\\x.ini")));
    EXPECT_EQ(GetLastError(), kErrorPathNotFound);

    WriteHostFile(HostPath("locked.ini"), "[S]\nK=old\n");
    testsupport::MakeHostFileReadOnly(HostPath("locked.ini"));
    // A read-only file cannot be replaced. The write fails with access denied and the old bytes
    // stay as they were.
    EXPECT_FALSE(WritePrivateProfileString(L"S", L"K", L"new", SystemPath(L"locked.ini")));
    EXPECT_EQ(GetLastError(), kErrorAccessDenied);
    EXPECT_EQ(ReadHostFile(HostPath("locked.ini")), "[S]\nK=old\n");
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(host_), std::filesystem::directory_iterator()), 2);
}

}  // namespace
}  // namespace platform
