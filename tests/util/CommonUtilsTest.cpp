/*
 * Tests the CommonUtils helpers: size and time formatting, URL parsing, OS name and kernel
 * version, system folders, disk space and the MAC address, Run entries in the registry, and
 * finding, ending and starting processes. The platform layer gives Windows-style paths, registry
 * keys and a test C: drive mapped onto a host directory. ProcessUtilsTest builds on that drive
 * through HostPath and SystemPath. It starts real copies of the host's sleep program and ends
 * every started process in TearDown.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cwctype>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/CDrive.h"
#include "platform/CurrentThread.h"
#include "platform/PathMapping.h"
#include "platform/Process.h"
#include "platform/RegistryKey.h"
#include "platform/ShellFolders.h"
#include "platform/SystemTime.h"
#include "platform/TextConversion.h"
#include "platform/TickCount.h"
#include "util/CommonUtils.h"
#include "util/FileUtils.h"
#include "text/Format.h"

namespace {

using namespace CommonUtils;

// `shape` holds '#' where `text` must have a digit and the very characters elsewhere.
bool HasShape(const std::wstring& text, const std::wstring& shape)
{
    // The text must be as long as the shape.
    return text.size() == shape.size() &&
           std::equal(text.begin(), text.end(), shape.begin(),
                      [](wchar_t c, wchar_t s) { return s == L'#' ? std::iswdigit(c) != 0 : c == s; });
}

TEST(CommonUtilsTest, FormatSizePicksTheUnitBelowAThousand)
{
    constexpr std::uint64_t kTiB = 1024ull * 1024 * 1024 * 1024;
    struct Case {
        std::uint64_t bytes;
        bool spaced;
        const wchar_t* text;
    };
    // The unit is the largest one that leaves the value below 1000, up to TB, and is chosen before
    // rounding. That is why 1023999 bytes read "1000.00 KB", and 1000 bytes read 1000/1024 = "0.98
    // KB". Bytes are shown without decimals. The largest 64-bit value is 2^64 / 2^40 = 16777216
    // TB. `spaced` puts a blank before the unit.
    const std::vector<Case> cases = {
        {0, false, L"0B"},
        {999, true, L"999 B"},
        {999, false, L"999B"},
        {1000, true, L"0.98 KB"},
        {1023999, true, L"1000.00 KB"},
        {157286400, true, L"150.00 MB"},
        {157286400, false, L"150.00MB"},
        {1000 * kTiB / 1024 - 1, false, L"1000.00GB"},
        {1000 * kTiB / 1024, true, L"0.98 TB"},
        {1000 * kTiB, true, L"1000.00 TB"},
        {std::numeric_limits<std::uint64_t>::max(), true, L"16777216.00 TB"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatSize(c.bytes, c.spaced), c.text) << c.bytes;
    }
}

TEST(CommonUtilsTest, FormatTimeShowsTheLocalTime)
{
    EXPECT_TRUE(HasShape(FormatTime(1489017901), L"####-##-## ##:##:##"));

    // The clock may pass a second boundary between the two readings; one of a few tries agrees.
    bool agreed = false;
    for (int attempt = 0; attempt < 5 && !agreed; ++attempt) {
        const auto now = static_cast<std::int64_t>(
            (platform::GetSystemTimeAsFileTime() - platform::kFileTimeOfUnixEpoch) / 10000000);
        const platform::SystemTime local = platform::GetLocalTime();
        agreed = FormatTime(now) == FormatW(L"%d-%02d-%02d %02d:%02d:%02d", local.year, local.month, local.day,
                                            local.hour, local.minute, local.second);
    }
    EXPECT_TRUE(agreed);
}

TEST(CommonUtilsTest, UrlPartsAndPorts)
{
    struct Case {
        const wchar_t* url;
        const wchar_t* host;
        int port;
        bool https;
    };
    const std::vector<Case> cases = {
        {L"https://cdn-1.Mirror.localhost:8443/pkg/tvinstaller.exe", L"cdn-1.Mirror.localhost", 8443, true},
        {L"http://update.localhost/tvminiinstall.txt", L"update.localhost", 80, false},
        {L"https://update.localhost/tvminiinstall.txt", L"update.localhost", 443, true},
        {L"http://127.0.0.2:8080", L"127.0.0.2", 8080, false},
        {L"download.localhost:81/x", L"download.localhost", 81, false},
        {L"http://a.localhost:0/", L"a.localhost", 80, false},
        {L"http://a.localhost:99999/", L"a.localhost", 80, false},
        {L"http://a.localhost/path:8080", L"a.localhost", 80, false},
        {L"http://h:8080/get?from=http://x", L"h", 8080, false},
        {L"http://update.localhost:8080/get?from=https://x:81", L"update.localhost", 8080, false},
        {L"HTTPS://a.localhost/", L"a.localhost", 80, false},
        {L"https", L"https", 80, false},
        {L"", L"", 80, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.url)));
        EXPECT_EQ(UrlHost(c.url), c.host);
        EXPECT_EQ(UrlPort(c.url), c.port);
        EXPECT_EQ(IsHttps(c.url), c.https);
    }
}

TEST(CommonUtilsTest, HttpsFirstKeepsEachGroupInOrder)
{
    const std::vector<std::wstring> urls = {L"http://a", L"https://b", L"http://c", L"https://d"};
    EXPECT_EQ(HttpsFirst(urls), (std::vector<std::wstring>{L"https://b", L"https://d", L"http://a", L"http://c"}));
}

TEST(CommonUtilsTest, IPv4LiteralIsDigitsAndDotsOnly)
{
    EXPECT_TRUE(IsIPv4Literal(L"10.0.0.1"));
    // Only the characters are checked: "1..2" passes, and a trailing blank fails.
    EXPECT_TRUE(IsIPv4Literal(L"1..2"));
    EXPECT_FALSE(IsIPv4Literal(L""));
    EXPECT_FALSE(IsIPv4Literal(L"cdn.localhost"));
    EXPECT_FALSE(IsIPv4Literal(L"10.0.0.1 "));
}

TEST(CommonUtilsTest, OsNameComesFromOsRelease)
{
    struct Case {
        const char* text;
        const wchar_t* name;
    };
    // PRETTY_NAME wins. NAME is used when PRETTY_NAME is missing or empty. Quotes, backslash
    // escapes, comment lines, leading blanks and a trailing '\r' are handled. With neither key
    // present, or with empty text, the result is the fixed fallback name.
    const std::vector<Case> cases = {
        {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n",
         L"Debian GNU/Linux 12 (bookworm)"},
        {"# comment\n  PRETTY_NAME='Fedora Linux 39 (Server Edition)'\n", L"Fedora Linux 39 (Server Edition)"},
        {"PRETTY_NAME=\"A \\\"quoted\\\" \\$name\"\n", L"A \"quoted\" $name"},
        {"PRETTY_NAME=Plain\r\n", L"Plain"},
        {"NAME=Alpine\n", L"Alpine"},
        {"PRETTY_NAME=\"\"\nNAME=Arch\n", L"Arch"},
        {"PRETTY_NAME=\"统信 UOS\"\n", L"统信 UOS"},
        {"ID=x\n", L"未知操作系统"},
        {"", L"未知操作系统"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OsNameFromOsRelease(c.text), c.name) << c.text;
    }
    // Checks the real file only on a host that has one.
    if (std::filesystem::exists("/etc/os-release")) {
        EXPECT_NE(OsName(), L"未知操作系统");
    }
}

TEST(CommonUtilsTest, KernelVersionGivesTheMajorVersion)
{
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t servicePack = 0;
    ASSERT_TRUE(GetRealVersion(major, minor, servicePack));
    // The kernel's major version, which OsMajorVersion must report too.
    EXPECT_GE(major, 2u);
    EXPECT_EQ(OsMajorVersion(), major);
}

TEST(CommonUtilsTest, SystemLocations)
{
    EXPECT_EQ(ModuleDirectory(), FileUtils::ParentDir(platform::GetModuleFileName()));
    EXPECT_FALSE(ModuleDirectory().empty());

    const std::wstring documents = SpecialFolder(platform::kCsidlCommonDocuments);
    EXPECT_FALSE(documents.empty());
    EXPECT_TRUE(FileUtils::CanWriteDir(documents));
    // An unknown folder id gives an empty path.
    EXPECT_EQ(SpecialFolder(12345), L"");

    // A directory that does not exist on C: still reports that drive's free space. An unknown
    // drive gives 0, and so does "C" without a colon.
    EXPECT_GT(DiskFree(L"C:\\no\\such\\dir"), 0);
    EXPECT_EQ(DiskFree(L"Q:\\"), 0);
    EXPECT_EQ(DiskFree(L"C"), 0);

    const std::wstring mac = MacAddress();
    // Either no address or 12 lower-case hex digits, and the same value on each call.
    EXPECT_TRUE(mac.empty() || (mac.size() == 12 && mac.find_first_not_of(L"0123456789abcdef") == std::wstring::npos));
    EXPECT_EQ(MacAddress(), mac);
}

TEST(CommonUtilsTest, RunEntryProgramIsTheFirstPartOfTheEntry)
{
    struct Case {
        const wchar_t* value;
        const wchar_t* program;
    };
    const std::wstring longPath = L"C:\\" + std::wstring(400, L'x') + L".exe";
    // The program is the first blank-separated word, or the quoted part, with leading blanks
    // skipped. An unclosed quote yields the rest of the value. A 407-character path comes back
    // whole.
    const std::vector<Case> cases = {
        {L"C:\\TovikVarnel\\TovikLauncher.exe -s", L"C:\\TovikVarnel\\TovikLauncher.exe"},
        {L"  \"C:\\Program Files\\Tovik\\TovikLauncher.exe\" -s ", L"C:\\Program Files\\Tovik\\TovikLauncher.exe"},
        {L"\"C:\\x.exe", L"C:\\x.exe"},
        {longPath.c_str(), longPath.c_str()},
        {L"", L""},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(SetRunEntry(L"TovikLauncher", c.value));
        EXPECT_EQ(RunEntryProgram(L"TovikLauncher"), c.program);
    }
    EXPECT_EQ(RunEntryProgram(L"NoSuchEntry"), L"");

    std::optional<platform::RegistryKey> key;
    ASSERT_EQ(platform::RegistryKey::Open(platform::RegistryRoot::CurrentUser,
                                          L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", key),
              platform::kErrorSuccess);
    // An expandable-string value under the Run key yields no program.
    ASSERT_EQ(key->SetValue(L"Expandable", {platform::kRegExpandSz, L"C:\\x.exe"}), platform::kErrorSuccess);
    EXPECT_EQ(RunEntryProgram(L"Expandable"), L"");
}

// Copies of sleep named like a program of ours, under a directory of the test C: drive. The
// name carries the test process's id: killing by name reaches every process on the machine,
// and tests run in parallel processes.
class ProcessUtilsTest : public testsupport::CDriveDirectoryTest {
protected:
    void SetUp() override
    {
        CDriveDirectoryTest::SetUp();
        // Starts each test from an empty directory.
        std::filesystem::remove_all(host_);
        std::filesystem::create_directories(HostPath("bin"));
        // The process id keeps names apart between parallel test processes.
        imageName_ = L"vnsleeper" + std::to_wstring(platform::GetCurrentProcessId()) + L".exe";
        std::filesystem::copy_file("/bin/sleep", HostPath("bin/" + platform::WideToUtf8(imageName_)));
        sleeper_ = SystemPath(L"bin\\" + imageName_);
    }

    void TearDown() override
    {
        // Ends and reaps every started process, so none of them sleeps on after the test.
        for (const auto& process : started_) {
            process->Terminate(1);
            process->Wait(10000);
        }
    }

    platform::Process& StartSleeper()
    {
        auto process = platform::CreateProcess(sleeper_, imageName_ + L" 120");
        EXPECT_NE(process, nullptr);
        started_.push_back(std::move(process));
        return *started_.back();
    }

    // A started process runs the copied image only once it has replaced the starting program.
    template <typename Condition>
    static bool Eventually(Condition condition)
    {
        // The signed difference stays correct when the 32-bit tick count wraps: it turns negative
        // only once the deadline has passed.
        const std::uint32_t deadline = platform::GetTickCount() + 20000;
        while (!condition()) {
            if (static_cast<std::int32_t>(deadline - platform::GetTickCount()) <= 0) {
                return false;
            }
            platform::Sleep(20);
        }
        return true;
    }

    bool RunsSleeper(platform::Process& process)
    {
        return Eventually([&] { return process.ModuleFileName() == sleeper_; });
    }

    std::wstring imageName_;
    std::wstring sleeper_;
    std::vector<std::unique_ptr<platform::Process>> started_;
};

TEST_F(ProcessUtilsTest, ProcessIsFoundUnderItsDirectoryAndKilledByExactName)
{
    platform::Process& first = StartSleeper();
    platform::Process& second = StartSleeper();
    ASSERT_TRUE(RunsSleeper(first));
    ASSERT_TRUE(RunsSleeper(second));

    std::wstring upperCaseSlashes = directory_ + L"/BIN//";
    std::transform(upperCaseSlashes.begin(), upperCaseSlashes.end(), upperCaseSlashes.begin(), ::towupper);
    // Directory matching ignores case, accepts '/' and doubled separators, and finds either
    // sleeper.
    const std::uint32_t found = FindProcessUnderDir(upperCaseSlashes);
    EXPECT_TRUE(found == first.Id() || found == second.Id());
    // "bi" is only a prefix of "bin", so it is not a match.
    EXPECT_EQ(FindProcessUnderDir(directory_ + L"\\bi"), 0u);

    std::wstring upperCaseName = imageName_;
    std::transform(upperCaseName.begin(), upperCaseName.end(), upperCaseName.begin(), ::towupper);
    const std::vector<std::wstring> ours{SystemPath(L"elsewhere"), directory_};
    // The name must match exactly, in case and with ".exe". The image must also lie under one of
    // the given directories; a parent directory is enough.
    EXPECT_EQ(KillProcessesByName(upperCaseName, ours), 0);
    EXPECT_EQ(KillProcessesByName(imageName_.substr(0, imageName_.size() - 4), ours), 0);
    EXPECT_EQ(KillProcessesByName(imageName_, {SystemPath(L"elsewhere")}), 0);
    // Wait(0) timing out shows the process is still running after the refused kills.
    EXPECT_EQ(first.Wait(0), platform::kWaitTimeout);

    // Returns the number of processes ended.
    EXPECT_EQ(KillProcessesByName(imageName_, ours), 2);
    EXPECT_EQ(first.Wait(20000), platform::kWaitObject0);
    EXPECT_EQ(second.Wait(20000), platform::kWaitObject0);
    EXPECT_EQ(FindProcessUnderDir(directory_), 0u);
}

// Run as root, the installer could end anybody's program: a process of another user whose
// image lies under the directory is neither found nor ended.
TEST_F(ProcessUtilsTest, AnotherUsersProcessIsNeverFoundNorEnded)
{
    // Lets user 65534 reach and run the copied image. The host directory gets all permissions, and
    // each parent up to the root gets execute for others.
    std::filesystem::permissions(host_, std::filesystem::perms::all);
    for (auto dir = host_.parent_path(); dir != dir.root_path(); dir = dir.parent_path()) {
        std::filesystem::permissions(dir, std::filesystem::perms::others_exec, std::filesystem::perm_options::add);
    }
    auto other = platform::CreateProcess(L"Z:\\usr\\bin\\setpriv",
                                         L"setpriv --reuid=65534 --regid=65534 --clear-groups \"" +
                                             platform::Utf8ToWide(HostPath("bin/" + platform::WideToUtf8(imageName_)).string()) +
                                             L"\" 120");
    ASSERT_NE(other, nullptr);
    started_.push_back(std::move(other));
    // Without root, setpriv cannot switch users and the image never runs.
    if (!RunsSleeper(*started_.back())) {
        GTEST_SKIP() << "starting a process as another user needs root";
    }

    EXPECT_EQ(FindProcessUnderDir(directory_), 0u);
    EXPECT_EQ(KillProcessesByName(imageName_, {directory_}), 0);
    EXPECT_EQ(started_.back()->Wait(0), platform::kWaitTimeout);
}

TEST_F(ProcessUtilsTest, RunProgramStartsWithoutWaitingOrReportsTheError)
{
    // Returns 0 once the process has started, without waiting for it.
    EXPECT_EQ(RunProgram(sleeper_, imageName_ + L" 120"), 0u);
    std::uint32_t id = 0;
    // The lambda stores the found id in `id` for the lines below.
    ASSERT_TRUE(Eventually([&] { return (id = FindProcessUnderDir(directory_)) != 0; }));
    auto process = platform::OpenProcess(platform::kProcessAllAccess, id);
    ASSERT_NE(process, nullptr);
    process->Terminate(0);
    EXPECT_EQ(process->Wait(20000), platform::kWaitObject0);

    // A missing file in an existing directory gives 2, and a missing directory gives 3.
    EXPECT_EQ(RunProgram(SystemPath(L"bin\\missing.exe"), L"missing.exe"), 2u);
    EXPECT_EQ(RunProgram(SystemPath(L"nodir\\missing.exe"), L"missing.exe"), 3u);
    // With an empty program path, the program is taken from the quoted first word of the command
    // line. A sleep of 0 ends at once.
    EXPECT_EQ(RunProgram(L"", L"\"" + sleeper_ + L"\" 0"), 0u);
}

}  // namespace
