#pragma once

#include <cstdint>
#include <string>

// Proposes, checks and explains the install directory. A directory is usable when a probe
// file can be created in it (or in its nearest existing ancestor) and its drive has more than
// the required space free; when the wanted one is not usable, a fixed sub-path on the first
// suitable drive stands in. Stateless; called on the main thread by the installer window and
// the silent install. Paths are system paths ("D:\Games\TovikVarnel"); empty means none.
class InstallDirectory {
public:
    static constexpr std::int64_t kRequiredSpace = 157286400;
    static constexpr std::uint32_t kTipRed = 0xFFFF0000;
    static constexpr std::uint32_t kTipGrey = 0xFFABAEB4;

    // What the line under the directory box shows, and in which colour (ARGB).
    struct Tip {
        std::wstring text;
        std::uint32_t colour = 0;
    };

    static bool CanWriteDir(const std::wstring& path);
    // More than the required space free for the caller on the path's drive.
    static bool HasEnoughSpace(const std::wstring& path);
    // The first existing drive of the preferred order with the default sub-path; no checks.
    static std::wstring DefaultDirByDrives();
    // `current` when usable, else the first usable default, else empty.
    static std::wstring ResolveInstallDir(const std::wstring& current);
    // `subName` beside the program's own folder when usable, else under the company folder on
    // the first writable fixed drive, else empty.
    static std::wstring DefaultDirNearProgram(const std::wstring& subName);
    // Why `path` cannot be used, or the space needed and available.
    static Tip DiskSpaceTip(const std::wstring& path);
};
