/*
 * Path text helpers and file-system operations built on the platform layer. NormalizePath,
 * ParentDir, LastComponent, PathAppend and the path checks only rewrite strings; the rest call the
 * platform and report failure as false, empty or -1. Several build on each other: CanWriteDir
 * climbs with ParentDir and probes with CreateFreshFile, CanonicalPath starts from NormalizePath,
 * and DeleteDirectory recurses into itself.
 */
#include "util/FileUtils.h"

#include <filesystem>

#include "core/CoreLogHook.h"
#include "platform/CurrentThread.h"
#include "platform/DriveTable.h"
#include "platform/File.h"
#include "platform/FileSystem.h"
#include "platform/FindFiles.h"
#include "platform/FolderBrowser.h"
#include "platform/LastError.h"
#include "platform/PathMapping.h"
#include "platform/SystemTime.h"
#include "util/CommonUtils.h"
#include "text/Format.h"
#include "text/StringUtils.h"

namespace FileUtils {

namespace {

constexpr std::uint64_t kFileTimeUnitsPerSecond = 10000000;

bool IsSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

bool IsNetworkPath(const std::wstring& path)
{
    return path.starts_with(L"\\\\");
}

bool StartsWithDrive(const std::wstring& path)
{
    return path.size() >= 2 && path[1] == L':';
}

bool IsExistingDirectory(const std::wstring& path)
{
    const std::uint32_t attributes = platform::GetFileAttributes(path);
    return attributes != platform::kInvalidFileAttributes && (attributes & platform::kFileAttributeDirectory) != 0;
}

bool RemoveSymbolicLink(const std::wstring& path)
{
    const auto host = platform::ToHostPath(path);
    std::error_code error;
    return host && std::filesystem::remove(*host, error);
}

}  // namespace

bool CreateDirByVn(const std::wstring& path)
{
    if (IsNetworkPath(path) || !StartsWithDrive(path)) {
        return false;
    }
    // A trailing separator is added so the last component also reaches the check below. "D:\a\b"
    // checks "D:", "D:\a" and "D:\a\b" in turn, creating each one that is missing.
    std::wstring whole = path;
    if (!IsSeparator(whole.back())) {
        whole += L'\\';
    }
    std::wstring prefix;
    for (const wchar_t c : whole) {
        if (IsSeparator(c) && !IsExistingDirectory(prefix) && !platform::CreateDirectory(prefix)) {
            // The code is saved before logging and set again afterwards, so the caller sees the
            // creation error rather than whatever the logging call left.
            const platform::ErrorCode error = platform::GetLastError();
            VN_CORE_ERRO(L"CreateDirByVn:%s GetLastError %u", path.c_str(), error);
            platform::SetLastError(error);
            return false;
        }
        prefix += c;
    }
    return true;
}

std::wstring CreateFreshFile(const std::wstring& stem, const std::wstring& extension, platform::File& file)
{
    constexpr int kNamesTried = 100;
    constexpr std::uint32_t kFileExists = 80;
    platform::FileOpenMode mode;
    mode.access = platform::FileAccess::Write;
    mode.share = platform::FileShare::None;
    mode.creation = platform::FileCreation::CreateNew;
    // CreateNew never opens an existing name. After 100 names, the last being
    // "<stem>_99<extension>", the result is empty.
    for (int attempt = 0; attempt < kNamesTried; ++attempt) {
        const std::wstring path = attempt == 0 ? stem + extension : FormatW(L"%s_%d%s", stem.c_str(), attempt,
                                                                           extension.c_str());
        if (file.Open(path, mode)) {
            return path;
        }
        // Only the name-taken error kFileExists moves on to the next name; any other failure stops
        // at once.
        if (platform::GetLastError() != kFileExists) {
            return std::wstring();
        }
    }
    return std::wstring();
}

bool DeleteFileIfExists(const std::wstring& path)
{
    return !platform::PathFileExists(path) || platform::DeleteFile(path);
}

bool MoveFileRetry(const std::wstring& from, const std::wstring& to, std::uint32_t retries)
{
    if (!platform::PathFileExists(from)) {
        return false;
    }
    // One first try plus `retries` more, so retries 0 means a single attempt. The waits between
    // tries grow as 1, 101, 201 ...
    for (std::uint32_t attempt = 0;; ++attempt) {
        if (platform::MoveFileEx(from, to, platform::kMoveFileReplaceExisting)) {
            return true;
        }
        if (attempt >= retries) {
            return false;
        }
        const platform::ErrorCode error = platform::GetLastError();
        platform::Sleep(attempt * 100 + 1);
        platform::SetLastError(error);
    }
}

std::int64_t FileSize(const std::wstring& path)
{
    platform::FileInfo info;
    if (!platform::GetFileAttributesEx(path, info)) {
        return -1;
    }
    // A directory reports 0, so 0 alone does not tell an empty file from a directory.
    return info.IsDirectory() ? 0 : static_cast<std::int64_t>(info.size);
}

bool FileLastWriteTime(const std::wstring& path, std::int64_t& seconds)
{
    // A path without a drive letter is joined to the program's directory, so "logs\a.txt" is
    // looked up beside the executable.
    const std::wstring fullPath = StartsWithDrive(path) ? path : CommonUtils::ModuleDirectory() + L"\\" + path;
    platform::FileInfo info;
    if (!platform::GetFileAttributesEx(fullPath, info)) {
        return false;
    }
    // File times count 100-nanosecond units. Subtracting the Unix epoch's value and dividing by
    // 10,000,000 gives seconds; for example, 900,000,000 units past the epoch give 90.
    seconds = (static_cast<std::int64_t>(info.lastWriteTime) - static_cast<std::int64_t>(platform::kFileTimeOfUnixEpoch)) /
              static_cast<std::int64_t>(kFileTimeUnitsPerSecond);
    return true;
}

bool ClearReadOnly(const std::wstring& path)
{
    const std::uint32_t attributes = platform::GetFileAttributes(path);
    if (attributes == platform::kInvalidFileAttributes) {
        return false;
    }
    return platform::SetFileAttributes(path, attributes & ~platform::kFileAttributeReadOnly);
}

bool DeleteDirectory(const std::wstring& path)
{
    // A bare root is never deleted and counts as success.
    if (path == L"\\" || path == L"/") {
        return true;
    }
    const std::wstring directory = path.empty() || IsSeparator(path.back()) ? path : path + L"\\";
    if (platform::PathFileExists(directory)) {
        for (const auto& entry : platform::FindFiles(directory + L"*.*")) {
            const std::wstring entryPath = directory + entry.name;
            // Links are checked before directories, so a linked directory is removed as a link and
            // is never entered or emptied.
            if (platform::IsSymbolicLink(entryPath)) {
                RemoveSymbolicLink(entryPath);
            } else if (entry.info.IsDirectory()) {
                DeleteDirectory(entryPath + L"\\");
            } else if (!platform::DeleteFile(entryPath)) {
                ClearReadOnly(entryPath);
                platform::DeleteFile(entryPath);
            }
        }
    }
    return platform::RemoveDirectory(directory);
}

std::wstring NormalizePath(const std::wstring& path)
{
    std::wstring normalized;
    normalized.reserve(path.size());
    for (const wchar_t c : path) {
        const bool separator = IsSeparator(c);
        // A separator directly after a "\" already written is dropped, so "D:/a//b/" becomes
        // "D:\a\b". The final pop removes the single trailing "\" that is left.
        if (separator && !normalized.empty() && normalized.back() == L'\\') {
            continue;
        }
        normalized += separator ? L'\\' : c;
    }
    if (!normalized.empty() && normalized.back() == L'\\') {
        normalized.pop_back();
    }
    return normalized;
}

std::wstring CanonicalPath(const std::wstring& path)
{
    const std::wstring normalized = NormalizePath(path);
    // Everything before the first separator, normally the drive, is kept as written, and only the
    // rest goes through the drive table. A path with no separator comes back just normalised.
    const std::size_t firstSeparator = normalized.find(L'\\');
    std::wstring canonical = normalized.substr(0, firstSeparator);
    if (firstSeparator == std::wstring::npos) {
        return canonical;
    }
    const auto components =
        platform::DriveTable::ResolveComponents(std::wstring_view(normalized).substr(firstSeparator));
    for (const std::wstring_view component : *components) {
        canonical += L"\\";
        canonical += component;
    }
    return canonical;
}

std::wstring ParentDir(const std::wstring& path)
{
    const std::wstring normalized = NormalizePath(path);
    const std::size_t last = normalized.rfind(L'\\');
    // "D:\a\b" gives "D:\a". "D:" gives empty, which ends the climb in CanWriteDir.
    return last == std::wstring::npos ? std::wstring() : normalized.substr(0, last);
}

std::wstring LastComponent(const std::wstring& path)
{
    const std::wstring normalized = NormalizePath(path);
    const std::size_t last = normalized.rfind(L'\\');
    return last == std::wstring::npos ? normalized : normalized.substr(last + 1);
}

std::wstring FromLast(const std::wstring& path, const std::wstring& separator)
{
    const std::size_t last = path.rfind(separator);
    return last == std::wstring::npos ? std::wstring() : path.substr(last);
}

bool IsValidPath(const std::wstring& path)
{
    // Splits only on "\", so "D:/a" is one piece of four characters and fails the drive test.
    const auto pieces = Split(path, L"\\");
    if (pieces.empty() || pieces.front().size() != 2 || pieces.front()[1] != L':') {
        return false;
    }
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        if (pieces[i].find_first_of(L"\\/:*?\"<>|") != std::wstring::npos) {
            return false;
        }
    }
    return true;
}

bool DriveExists(const std::wstring& path)
{
    return platform::PathFileExists(path.substr(0, 2));
}

bool HasDrive(const std::wstring& path)
{
    return IsNetworkPath(path) || StartsWithDrive(path);
}

std::wstring PathAppend(const std::wstring& directory, const std::wstring& name)
{
    std::wstring_view tail(name);
    // Leading separators of name are dropped, and a "\" is added only when directory lacks one.
    // "D:\x\" with "\y" gives "D:\x\y"; an empty directory gives the name alone.
    while (!tail.empty() && IsSeparator(tail.front())) {
        tail.remove_prefix(1);
    }
    if (directory.empty()) {
        return std::wstring(tail);
    }
    const bool separated = IsSeparator(directory.back());
    return directory + (separated ? L"" : L"\\") + std::wstring(tail);
}

bool CanWriteDir(const std::wstring& path)
{
    // Decides on the nearest existing ancestor alone: if it refuses the probe, the answer is false
    // without trying further up.
    for (std::wstring candidate = path; !candidate.empty(); candidate = ParentDir(candidate)) {
        if (!IsExistingDirectory(candidate)) {
            continue;
        }
        platform::File file;
        const std::wstring probe =
            CreateFreshFile(FormatW(L"%s\\vntest_%d", candidate.c_str(), CommonUtils::NowInSeconds()), L".tvvn", file);
        if (probe.empty()) {
            return false;
        }
        file.Close();
        platform::DeleteFile(probe);
        return true;
    }
    return false;
}

std::wstring BrowseForFolder(const std::wstring& initial)
{
    std::wstring folder = platform::BrowseForFolder(L"选择文件夹", initial);
    // A trailing "\" is dropped only past three characters, so "D:\Games\" becomes "D:\Games"
    // while a root like "D:\" keeps it.
    if (folder.size() > 3 && folder.back() == L'\\') {
        folder.pop_back();
    }
    return folder;
}

}  // namespace FileUtils
