/*
 * Converts between system paths and host paths through the drive table read from the environment,
 * and finds the running program's image through /proc/self/exe, returned as a system path.
 */
#include "platform/PathMapping.h"

#include <filesystem>

#include "platform/DriveTable.h"
#include "platform/LastError.h"

namespace platform {

std::optional<std::string> ToHostPath(std::wstring_view systemPath)
{
    return DriveTable::FromEnvironment().ToHostPath(systemPath);
}

std::wstring ToSystemPath(const std::string& hostPath)
{
    return DriveTable::FromEnvironment().ToSystemPath(hostPath).value_or(std::wstring());
}

std::wstring GetModuleFileName()
{
    // A failed readlink keeps its errno as the last error; an image outside every drive fails
    // later, inside ToSystemPath.
    std::error_code error;
    const auto image = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        SetLastError(ErrorFromErrno(error.value()));
        return {};
    }
    return ToSystemPath(image.string());
}

std::wstring GetModuleDirectory()
{
    const std::wstring image = GetModuleFileName();
    const auto separator = image.find_last_of(L'\\');
    if (separator == std::wstring::npos) {
        return {};
    }
    // A separator at index 2 can only follow a drive letter and colon, so the root keeps it:
    // "C:\x.exe" gives "C:\", while "D:\Games\x.exe" gives "D:\Games".
    const bool isDriveRoot = separator == 2;
    return image.substr(0, isDriveRoot ? separator + 1 : separator);
}

}  // namespace platform
