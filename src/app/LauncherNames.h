#pragma once

// The names the launcher and its setup share with this installer: files, INI keys, registry
// values. They are read by other programs, so they never change (the "Laucher" spelling
// included).
namespace launcher {

inline constexpr const wchar_t* kPackageExe = L"tvinstaller.exe";
inline constexpr const wchar_t* kLauncherExe = L"TovikLauncher.exe";
inline constexpr const wchar_t* kLocationFile = L"TovikLaucher.ini";
inline constexpr const wchar_t* kDocumentsSubFolder = L"\\TovikLauncher";
inline constexpr const wchar_t* kLocationSection = L"Tovik-Launcher";
inline constexpr const wchar_t* kRunEntryName = L"Tovik-Launcher";
inline constexpr const wchar_t* kInstallPathKey = L"InstallPath";
inline constexpr const wchar_t* kSouiInstallPathKey = L"SouiInstallPath";
inline constexpr const wchar_t* kUserRegistryKey = L"Software\\TovikLauncher";
inline constexpr const wchar_t* kMachineRegistryKey = L"SOFTWARE\\TovikLauncher";
inline constexpr const wchar_t* kInstPathValue = L"InstPath";
inline constexpr const wchar_t* kPreferenceFile = L"preference.ini";
inline constexpr const wchar_t* kTagFile = L"tg.id";
// How the launcher is started for a game: its path (quoted, it may hold blanks), then the game id.
inline constexpr const wchar_t* kLauncherCommandLine = L"\"%s\" -i \"%d\" -d";

}  // namespace launcher
