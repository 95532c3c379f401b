/*
 * Gathers operating-system facts from os-release and the kernel release file, reads and writes the
 * current user's Run entry, formats sizes and times, finds and ends processes by where their image
 * lies, and picks apart URLs, all through the platform layer. The os-release helpers read and
 * parse the file anew on each call; only ModuleDirectory and MacAddress cache their answers, in
 * function-local CachedText objects guarded by a mutex.
 */
#include "util/CommonUtils.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>

#include "core/CoreLogHook.h"
#include "platform/CurrentThread.h"
#include "platform/Drives.h"
#include "platform/HostInfo.h"
#include "platform/PathMapping.h"
#include "platform/Process.h"
#include "platform/ProcessList.h"
#include "platform/RegistryKey.h"
#include "platform/ShellFolders.h"
#include "platform/SystemTime.h"
#include "platform/TextConversion.h"
#include "platform/WholeFile.h"
#include "util/FileUtils.h"
#include "text/Format.h"
#include "text/StringUtils.h"

namespace CommonUtils {

namespace {

// Opened under RegistryRoot::CurrentUser by both SetRunEntry and RunEntryProgram.
constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kUnknownOs[] = L"未知操作系统";
// OsMajorVersion's answer when the kernel release cannot be read or has no leading digit.
constexpr std::uint32_t kMajorVersionWhenUnknown = 6;

std::optional<std::string> ReadOsRelease()
{
    // /etc/os-release wins; /usr/lib/os-release is read only when the first cannot be.
    if (auto text = platform::ReadWholeFile("/etc/os-release")) {
        return text;
    }
    return platform::ReadWholeFile("/usr/lib/os-release");
}

// One value of an os-release line: shell quoting with single or double quotes and backslash
// escapes.
std::string UnquoteShellValue(std::string_view raw)
{
    std::string value;
    char quote = 0;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        // Inside single quotes every character is literal until the closing quote, backslash
        // included.
        if (quote == '\'') {
            if (c == '\'') {
                quote = 0;
            } else {
                value += c;
            }
        } else if (c == '\\' && i + 1 < raw.size()) {
            value += raw[++i];
        } else if (c == '"' || (c == '\'' && quote == 0)) {
            quote = quote == c ? 0 : c;
        } else if (quote == 0 && (c == ' ' || c == '\t' || c == '\r')) {
            // An unquoted blank or "\r" ends the value, which drops the "\r" of a CRLF file and
            // any trailing text: NAME=Debian # x gives "Debian".
            break;
        } else {
            value += c;
        }
    }
    return value;
}

std::map<std::string, std::string> ParseOsRelease(std::string_view text)
{
    std::map<std::string, std::string> values;
    for (const auto& line : Split(std::string(text), "\n")) {
        const std::size_t start = line.find_first_not_of(" \t");
        // Blank and # lines are skipped, and so are lines without "="; a repeated key keeps its
        // last value.
        if (start == std::string::npos || line[start] == '#') {
            continue;
        }
        const std::size_t equals = line.find('=', start);
        if (equals == std::string::npos) {
            continue;
        }
        values[line.substr(start, equals - start)] = UnquoteShellValue(std::string_view(line).substr(equals + 1));
    }
    return values;
}

std::optional<std::string> OsReleaseValue(const std::string& key)
{
    const auto text = ReadOsRelease();
    if (!text) {
        return std::nullopt;
    }
    const auto values = ParseOsRelease(*text);
    const auto found = values.find(key);
    if (found == values.end()) {
        return std::nullopt;
    }
    return found->second;
}

// Remembers the first non-empty answer; an empty one is asked for again on the next call.
class CachedText {
public:
    explicit CachedText(std::wstring (*compute)()) : compute_(compute) {}

    std::wstring Get()
    {
        const std::lock_guard guard(lock_);
        // An empty answer is not remembered, so a failed lookup is retried next time; the lock
        // makes concurrent first calls compute once.
        if (text_.empty()) {
            text_ = compute_();
        }
        return text_;
    }

private:
    std::wstring (*compute_)();
    std::mutex lock_;
    std::wstring text_;
};

std::wstring AfterScheme(const std::wstring& url)
{
    const std::size_t scheme = url.find(L"://");
    return scheme == std::wstring::npos ? url : url.substr(scheme + 3);
}

bool IsHostCharacter(wchar_t c)
{
    return c == L'.' || c == L'-' || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9');
}

}  // namespace

bool GetRealVersion(std::uint32_t& major, std::uint32_t& minor, std::uint32_t& servicePack)
{
    const auto release = platform::ReadWholeFile("/proc/sys/kernel/osrelease");
    if (!release) {
        return false;
    }
    std::uint32_t numbers[3] = {0, 0, 0};
    std::size_t index = 0;
    bool anyDigit = false;
    for (const char c : *release) {
        if (c >= '0' && c <= '9') {
            numbers[index] = numbers[index] * 10 + static_cast<std::uint32_t>(c - '0');
            anyDigit = true;
        } else if (c == '.' && index < 2) {
            ++index;
        } else {
            break;
        }
    }
    // On false the outputs are left as the caller passed them.
    if (!anyDigit) {
        return false;
    }
    major = numbers[0];
    minor = numbers[1];
    servicePack = numbers[2];
    return true;
}

bool IsServer()
{
    // False when the file or the key is missing, since an empty optional never equals "server".
    return OsReleaseValue("VARIANT_ID") == "server";
}

std::uint32_t OsMajorVersion()
{
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t servicePack = 0;
    return GetRealVersion(major, minor, servicePack) ? major : kMajorVersionWhenUnknown;
}

std::wstring OsName()
{
    const auto text = ReadOsRelease();
    return text ? OsNameFromOsRelease(*text) : kUnknownOs;
}

std::wstring OsNameFromOsRelease(std::string_view osReleaseText)
{
    const auto values = ParseOsRelease(osReleaseText);
    for (const char* key : {"PRETTY_NAME", "NAME"}) {
        const auto found = values.find(key);
        // An empty value falls through to the next key.
        if (found != values.end() && !found->second.empty()) {
            return Utf8ToWide(found->second);
        }
    }
    return kUnknownOs;
}

std::wstring ModuleDirectory()
{
    static CachedText directory(platform::GetModuleDirectory);
    return directory.Get();
}

std::wstring SpecialFolder(int csidl)
{
    return platform::GetSpecialFolderPath(csidl);
}

bool SetRunEntry(const std::wstring& name, const std::wstring& value)
{
    std::optional<platform::RegistryKey> key;
    if (platform::RegistryKey::Create(platform::RegistryRoot::CurrentUser, kRunKey, key) != platform::kErrorSuccess) {
        return false;
    }
    return key->SetValue(name, {platform::kRegSz, value}) == platform::kErrorSuccess;
}

std::wstring RunEntryProgram(const std::wstring& name)
{
    std::optional<platform::RegistryKey> key;
    if (platform::RegistryKey::Open(platform::RegistryRoot::CurrentUser, kRunKey, key) != platform::kErrorSuccess) {
        return {};
    }
    platform::RegistryValue value;
    if (key->QueryValue(name, value) != platform::kErrorSuccess || value.type != platform::kRegSz) {
        return {};
    }
    std::wstring program = value.data;
    Trim(program);
    // A quoted command yields the text between the quotes, so "C:\Program Files\a.exe" /min gives
    // C:\Program Files\a.exe; with no closing quote it yields everything after the opening one.
    if (program.starts_with(L'"')) {
        const std::size_t closing = program.find(L'"', 1);
        return program.substr(1, closing == std::wstring::npos ? std::wstring::npos : closing - 1);
    }
    // Unquoted, the program is the text up to the first blank, or all of it.
    return program.substr(0, program.find(L' '));
}

std::wstring FormatSize(std::uint64_t bytes, bool spaced)
{
    static constexpr const wchar_t* kSpaced[] = {L"%.0f B", L"%.2f KB", L"%.2f MB", L"%.2f GB", L"%.2f TB"};
    static constexpr const wchar_t* kUnspaced[] = {L"%.0fB", L"%.2fKB", L"%.2fMB", L"%.2fGB", L"%.2fTB"};
    std::size_t unit = 0;
    std::uint64_t divisor = 1;
    // Units step at 1000 of the unit below while dividing by 1024, so the number stays under 1000
    // below TB: 1,500,000 bytes passes 1,024,000 but not 1,048,576,000, giving 1,500,000 /
    // 1,048,576 = 1.43 MB.
    if (bytes >= 1000) {
        unit = 1;
        divisor = 1024;
        while (unit < 4 && bytes >= 1000 * divisor) {
            ++unit;
            divisor *= 1024;
        }
    }
    return FormatW(spaced ? kSpaced[unit] : kUnspaced[unit], static_cast<double>(bytes) / static_cast<double>(divisor));
}

std::wstring FormatTime(std::int64_t seconds)
{
    platform::SystemTime local;
    // Empty when the platform cannot convert the time.
    if (!platform::UnixTimeToLocalTime(seconds, &local)) {
        return {};
    }
    return FormatW(L"%d-%02d-%02d %02d:%02d:%02d", local.year, local.month, local.day, local.hour, local.minute,
                   local.second);
}

std::uint32_t RunProgram(const std::wstring& application, const std::wstring& commandLine)
{
    const auto process = platform::CreateProcess(application, commandLine);
    // 0 as soon as the process exists; otherwise the platform's last error code.
    return process ? platform::kErrorSuccess : platform::GetLastError();
}

namespace {

bool ImageLiesUnder(const platform::ProcessEntry& process, const std::wstring& dir)
{
    // The trailing backslash keeps C:\App from matching an image under C:\Apps; the comparison
    // ignores case.
    const std::wstring prefix = FileUtils::NormalizePath(dir) + L"\\";
    return process.imagePath.size() >= prefix.size() &&
           platform::EqualIgnoringCase(std::wstring_view(process.imagePath).substr(0, prefix.size()), prefix);
}

}  // namespace

std::uint32_t FindProcessUnderDir(const std::wstring& dir)
{
    const std::uint32_t self = platform::GetCurrentProcessId();
    for (const auto& process : platform::SnapshotProcesses()) {
        // Returns the first match in snapshot order, skipping this process and other users'
        // processes.
        if (process.processId != self && process.sameUser && ImageLiesUnder(process, dir)) {
            return process.processId;
        }
    }
    return 0;
}

bool EnableDebugPrivilege()
{
    return true;
}

int KillProcessesByName(const std::wstring& imageName, const std::vector<std::wstring>& dirs)
{
    const std::uint32_t self = platform::GetCurrentProcessId();
    int found = 0;
    for (const auto& entry : platform::SnapshotProcesses()) {
        if (entry.processId == self || !entry.sameUser || entry.imageName != imageName ||
            std::none_of(dirs.begin(), dirs.end(), [&entry](const std::wstring& dir) {
                // Empty entries in dirs match nothing.
                return !dir.empty() && ImageLiesUnder(entry, dir);
            })) {
            continue;
        }
        // Counted before opening, so a process that cannot be opened still counts toward the
        // result.
        ++found;
        const auto process = platform::OpenProcess(platform::kProcessAllAccess, entry.processId);
        if (!process) {
            VN_CORE_ERRO(L"OpenProcess Error!");
            continue;
        }
        process->Terminate(0);
    }
    return found;
}

std::int32_t NowInSeconds()
{
    constexpr std::uint64_t kFileTimeUnitsPerSecond = 10000000;
    // File time counts 100-nanosecond units; subtracting the Unix epoch's file time and dividing
    // by 10,000,000 gives whole seconds since 1970.
    const std::uint64_t seconds =
        (platform::GetSystemTimeAsFileTime() - platform::kFileTimeOfUnixEpoch) / kFileTimeUnitsPerSecond;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(seconds));
}

std::int64_t DiskFree(const std::wstring& path)
{
    platform::DiskSpace space;
    // The first two characters are taken as the drive, "D:\Games" giving "D:"; a shorter path
    // passes an empty drive.
    const std::wstring drive = path.size() < 2 ? std::wstring() : path.substr(0, 2);
    if (!platform::GetDiskFreeSpaceEx(drive, space)) {
        return 0;
    }
    return static_cast<std::int64_t>(space.freeBytesAvailable);
}

std::string LocalIp()
{
    return platform::LocalIpv4Address();
}

std::wstring MacAddress()
{
    static CachedText address(platform::FirstAdapterMacAddress);
    return address.Get();
}

std::wstring UrlHost(const std::wstring& url)
{
    const std::wstring rest = AfterScheme(url);
    const auto end = std::find_if_not(rest.begin(), rest.end(), IsHostCharacter);
    return std::wstring(rest.begin(), end);
}

int UrlPort(const std::wstring& url)
{
    const std::wstring rest = AfterScheme(url);
    // The scheme is gone already: another "://" further on belongs to the path or query.
    const std::size_t hostEnd =
        static_cast<std::size_t>(std::find_if_not(rest.begin(), rest.end(), IsHostCharacter) - rest.begin());
    const int defaultPort = IsHttps(url) ? 443 : 80;
    // No colon right after the host means the scheme's default port.
    if (hostEnd >= rest.size() || rest[hostEnd] != L':') {
        return defaultPort;
    }
    const int port = ToInt(rest.substr(hostEnd + 1));
    // A port of 0 or above 65535 also falls back to the default.
    return port > 0 && port <= 65535 ? port : defaultPort;
}

bool IsHttps(const std::wstring& url)
{
    // Case-sensitive, and the text must be longer than "https" itself.
    return url.size() > 5 && url.starts_with(L"https");
}

std::vector<std::wstring> HttpsFirst(std::vector<std::wstring> urls)
{
    std::stable_partition(urls.begin(), urls.end(), IsHttps);
    return urls;
}

bool IsIPv4Literal(const std::wstring& text)
{
    // Looks only at the characters, digits and dots, not at how many parts there are or their
    // range.
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](wchar_t c) { return c == L'.' || (c >= L'0' && c <= L'9'); });
}

}  // namespace CommonUtils
