/*
 * Maps the two supported CSIDL values to directories under VNMINI_HOME, creates the directory when
 * needed and returns it as a system path through ToSystemPath.
 */
#include "platform/ShellFolders.h"

#include <filesystem>

#include "platform/HomeDirectories.h"
#include "platform/LastError.h"
#include "platform/PathMapping.h"

namespace platform {

std::wstring GetSpecialFolderPath(int csidl)
{
    const char* name = csidl == kCsidlCommonAppData     ? "ProgramData"
                       : csidl == kCsidlCommonDocuments ? "Public Documents"
                                                        : nullptr;
    if (name == nullptr) {
        SetLastError(kErrorInvalidParameter);
        return {};
    }
    const std::filesystem::path folder = std::filesystem::path(VnminiHome()) / name;
    std::error_code error;
    // create_directories reports no error when the folder already exists, so repeated calls return
    // the same path.
    std::filesystem::create_directories(folder, error);
    if (error) {
        SetLastError(ErrorFromErrno(error.value(), nullptr));
        return {};
    }
    return ToSystemPath(folder.string());
}

}  // namespace platform
