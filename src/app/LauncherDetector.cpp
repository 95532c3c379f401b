/*
 * Searches four places in a fixed order and stops at the first that names an existing launcher.
 * The order is the location file under common documents, the per-user registry value, the location
 * file under common application data, then the per-machine registry value. A registry hit sets
 * installDir even when no launcher exe is there, so a later machine value can replace a user one.
 * An empty Result means nothing was found anywhere.
 */
#include "app/LauncherDetector.h"

#include <optional>

#include "app/LauncherNames.h"
#include "platform/FileSystem.h"
#include "platform/ProfileFile.h"
#include "platform/RegistryKey.h"
#include "platform/ShellFolders.h"
#include "util/CommonUtils.h"
#include "util/FileUtils.h"

namespace {

// The launcher a location file names, when that file still exists.
std::wstring LauncherInLocationFile(const std::wstring& file)
{
    // A missing file, section or key gives the empty default, and that counts as not found.
    const std::wstring exe = platform::GetPrivateProfileString(launcher::kLocationSection, launcher::kInstallPathKey,
                                                               L"", file, 2048);
    if (exe.empty() || !platform::PathFileExists(exe)) {
        return std::wstring();
    }
    return exe;
}

std::wstring InstPath(platform::RegistryRoot root, const wchar_t* subKey)
{
    std::optional<platform::RegistryKey> key;
    if (platform::RegistryKey::Open(root, subKey, key) != platform::kErrorSuccess) {
        return std::wstring();
    }
    platform::RegistryValue value;
    // Only a plain string value counts; an InstPath of any other type is treated as absent.
    if (key->QueryValue(launcher::kInstPathValue, value) != platform::kErrorSuccess || value.type != platform::kRegSz) {
        return std::wstring();
    }
    return value.data;
}

LauncherDetector::Result FromLocationFile(const std::wstring& file)
{
    const std::wstring exe = LauncherInLocationFile(file);
    if (exe.empty()) {
        return {};
    }
    // The directory is derived from the exe named in the file, not read on its own.
    return {true, exe, FileUtils::ParentDir(exe)};
}

}  // namespace

LauncherDetector::Result LauncherDetector::DetectLauncher()
{
    const std::wstring documents = CommonUtils::SpecialFolder(platform::kCsidlCommonDocuments);
    Result result = FromLocationFile(documents + launcher::kDocumentsSubFolder + L"\\" + launcher::kLocationFile);
    if (result.found) {
        return result;
    }

    // The per-user value is tried before common application data. It stays in result as a proposal
    // even when no launcher is in that directory.
    const std::wstring userDir = InstPath(platform::RegistryRoot::CurrentUser, launcher::kUserRegistryKey);
    if (!userDir.empty()) {
        result.installDir = userDir;
        const std::wstring candidate = FileUtils::PathAppend(userDir, launcher::kLauncherExe);
        if (platform::PathFileExists(candidate)) {
            result.found = true;
            result.launcherExe = candidate;
            return result;
        }
    }

    const std::wstring appData = CommonUtils::SpecialFolder(platform::kCsidlCommonAppData);
    const Result fromAppData = FromLocationFile(appData + L"\\" + launcher::kLocationFile);
    if (fromAppData.found) {
        return fromAppData;
    }

    const std::wstring machineDir = InstPath(platform::RegistryRoot::LocalMachine, launcher::kMachineRegistryKey);
    if (machineDir.empty()) {
        // Returns the user directory proposal, if there is one, with found still false.
        return result;
    }
    result.installDir = machineDir;
    const std::wstring candidate = FileUtils::PathAppend(machineDir, launcher::kLauncherExe);
    if (platform::PathFileExists(candidate)) {
        result.found = true;
        result.launcherExe = candidate;
    }
    return result;
}
