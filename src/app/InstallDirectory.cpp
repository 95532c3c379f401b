/*
 * Picks and checks install directories by combining a writability probe and a free-space test in
 * IsUsable. ResolveInstallDir and DefaultDirByDrives walk one fixed drive order and append the
 * same default sub-path. DefaultDirNearProgram starts beside the program's parent folder and then
 * tries every fixed drive the system reports. DiskSpaceTip turns the same checks into a line of
 * text and a colour for the window. Nothing is cached, so each call probes the disk again and
 * follows whatever changed since the last call.
 */
#include "app/InstallDirectory.h"

#include <array>

#include "platform/Drives.h"
#include "platform/FileSystem.h"
#include "text/Format.h"
#include "util/CommonUtils.h"
#include "util/FileUtils.h"

namespace {

// The order in which drives are tried, with C: third, so a machine that has D: or E: gets the
// install there first. DefaultDirByDrives checks only that a drive exists, while ResolveInstallDir
// needs the candidate to be fully usable.
constexpr std::array<const wchar_t*, 5> kDriveOrder = {L"D:\\", L"E:\\", L"C:\\", L"F:\\", L"G:\\"};
constexpr const wchar_t* kDefaultSubPath = L"Tovik网络\\TovikVarnel";
constexpr const wchar_t* kCompanyFolder = L"Tovik网络";

// Both checks must pass. The space test is strict, so a drive with exactly kRequiredSpace free
// makes the path unusable.
bool IsUsable(const std::wstring& path)
{
    return InstallDirectory::CanWriteDir(path) && InstallDirectory::HasEnoughSpace(path);
}

}  // namespace

bool InstallDirectory::CanWriteDir(const std::wstring& path)
{
    return FileUtils::CanWriteDir(path);
}

bool InstallDirectory::HasEnoughSpace(const std::wstring& path)
{
    return CommonUtils::DiskFree(path) > kRequiredSpace;
}

std::wstring InstallDirectory::DefaultDirByDrives()
{
    // Only the drive root's existence is tested, so the returned path may be full or unwritable.
    // The result is empty when none of the five roots exists.
    for (const wchar_t* drive : kDriveOrder) {
        if (platform::PathFileExists(drive)) {
            return std::wstring(drive) + kDefaultSubPath;
        }
    }
    return std::wstring();
}

std::wstring InstallDirectory::ResolveInstallDir(const std::wstring& current)
{
    if (IsUsable(current)) {
        return current;
    }
    for (const wchar_t* drive : kDriveOrder) {
        const std::wstring candidate = std::wstring(drive) + kDefaultSubPath;
        if (IsUsable(candidate)) {
            return candidate;
        }
    }
    return std::wstring();
}

std::wstring InstallDirectory::DefaultDirNearProgram(const std::wstring& subName)
{
    // Uses the parent of the program's folder, so a program in X\bin proposes X\subName.
    const std::wstring nearProgram =
        FormatW(L"%s\\%s", FileUtils::ParentDir(CommonUtils::ModuleDirectory()).c_str(), subName.c_str());
    if (IsUsable(nearProgram)) {
        return nearProgram;
    }
    // This fallback checks writability only, not free space. It skips every drive that is not
    // reported as fixed.
    for (const std::wstring& drive : platform::GetLogicalDriveStrings()) {
        if (platform::GetDriveType(drive) != platform::kDriveFixed) {
            continue;
        }
        const std::wstring candidate = FileUtils::PathAppend(FileUtils::PathAppend(drive, kCompanyFolder), subName);
        if (CanWriteDir(candidate)) {
            return candidate;
        }
    }
    return std::wstring();
}

InstallDirectory::Tip InstallDirectory::DiskSpaceTip(const std::wstring& path)
{
    // The checks run in this order so the first problem found is the one shown: an invalid path or
    // a missing drive, then space, then permission.
    if (!FileUtils::IsValidPath(path) || !FileUtils::DriveExists(path)) {
        return {L"安装目录无效，请选择正确的目录", kTipRed};
    }
    const std::int64_t free = CommonUtils::DiskFree(path);
    // Exactly the required space passes here, while HasEnoughSpace wants more: the line only
    // explains, the install button decides.
    if (free < kRequiredSpace) {
        return {L"该磁盘剩余空间不足，请选择其他目录安装", kTipRed};
    }
    if (!CanWriteDir(path)) {
        return {L"该目录权限不足，请选择其他目录安装", kTipRed};
    }
    // When every check passes, the line is grey and shows both sizes formatted the same way.
    return {FormatW(L"所需磁盘空间：%s          可用磁盘空间：%s",
                    CommonUtils::FormatSize(kRequiredSpace, false).c_str(),
                    CommonUtils::FormatSize(static_cast<std::uint64_t>(free), false).c_str()),
            kTipGrey};
}
