#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// System facts, processes, the start-with-system entry, sizes, times and URLs. Failures come
// back as false, an empty text or a sentinel, never as exceptions.
namespace CommonUtils {

// The kernel's release numbers ("6.1.0-18-amd64" gives 6, 1 and 0 as the service pack).
bool GetRealVersion(std::uint32_t& major, std::uint32_t& minor, std::uint32_t& servicePack);
// True for a server edition of the distribution (VARIANT_ID=server in os-release).
bool IsServer();
// The kernel's major version, 6 when it cannot be read.
std::uint32_t OsMajorVersion();
// The distribution's PRETTY_NAME from os-release, else its NAME, else "未知操作系统".
std::wstring OsName();
// OsName's answer for the given os-release text.
std::wstring OsNameFromOsRelease(std::string_view osReleaseText);

// The running program's directory as a system path; empty when no drive holds it.
std::wstring ModuleDirectory();
// A CSIDL folder (platform/ShellFolders.h); empty on failure.
std::wstring SpecialFolder(int csidl);

// The start-with-system entry of the current user.
bool SetRunEntry(const std::wstring& name, const std::wstring& value);
// The program the entry starts (its first word, or its quoted first part); empty when the
// entry is missing or not text.
std::wstring RunEntryProgram(const std::wstring& name);

// "999 B", "1000.00 KB", "150.00 MB" ... up to TB; without the blank when `spaced` is false.
std::wstring FormatSize(std::uint64_t bytes, bool spaced);
// Seconds since 1970, the low 32 bits as a signed number, as probe and configuration file
// names print them.
std::int32_t NowInSeconds();
// "2017-03-09 08:05:01" in local time for seconds since 1970.
std::wstring FormatTime(std::int64_t seconds);

// Starts a program without waiting for it: 0, or the Win32 error code.
std::uint32_t RunProgram(const std::wstring& application, const std::wstring& commandLine);
// The id of a process of this user, other than this one, whose image lies under `dir`, or 0.
std::uint32_t FindProcessUnderDir(const std::wstring& dir);
// Processes here need no privilege to be inspected or ended by their owner.
bool EnableDebugPrivilege();
// Ends every process of this user whose image name is exactly `imageName` and whose image lies
// in one of `dirs`; returns how many were found. Someone else's program of the same name, or
// ours run from elsewhere, is none of the installer's business.
int KillProcessesByName(const std::wstring& imageName, const std::vector<std::wstring>& dirs);

// Bytes available to this user on the drive of `path` ("D:..."), 0 on failure.
std::int64_t DiskFree(const std::wstring& path);
// The first IPv4 address in dotted form, or empty.
std::string LocalIp();
// The first adapter's hardware address as 12 lowercase hex digits, or empty.
std::wstring MacAddress();

std::wstring UrlHost(const std::wstring& url);
// The explicit port after the host, else 443 for https and 80 otherwise.
int UrlPort(const std::wstring& url);
bool IsHttps(const std::wstring& url);
// The https URLs first, each group in its original order.
std::vector<std::wstring> HttpsFirst(std::vector<std::wstring> urls);
bool IsIPv4Literal(const std::wstring& text);

}  // namespace CommonUtils
