/*
 * Checks how DriveTable is built from HOME and VNMINI_DRIVES, and how ToHostPath and ToSystemPath
 * translate between drive-letter paths and host paths, including the last-error codes on failure.
 * Each test sets the variables through ScopedEnvironment. The results show that translation
 * follows the variable's value at the time of each call.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/DriveTable.h"
#include "platform/LastError.h"
#include "platform/PathMapping.h"
#include "platform/ScopedEnvironment.h"
#include "support/TestHome.h"

namespace platform {
namespace {

using testsupport::ScopedEnvironment;

TEST(DriveTableTest, DefaultsAndEnvironmentOverrides)
{
    ScopedEnvironment home("HOME", "/home/player");
    {
        // With the variable empty only the defaults remain: C under HOME and Z at /. Letters are
        // looked up in either case.
        ScopedEnvironment drives("VNMINI_DRIVES", "");
        const auto table = DriveTable::FromEnvironment();
        EXPECT_EQ(table.Roots().size(), 2u);
        EXPECT_EQ(table.RootOf(L'C'), "/home/player");
        EXPECT_EQ(table.RootOf(L'z'), "/");
    }
    // A lower-case letter and a trailing slash are normalised, C is overridden and Z stays.
    // Entries without '=' or with an empty root add no drive.
    ScopedEnvironment drives("VNMINI_DRIVES", "d=/mnt/games/;C=/data;bad;E;F=");
    const auto table = DriveTable::FromEnvironment();
    EXPECT_EQ(table.RootOf(L'D'), "/mnt/games");
    EXPECT_EQ(table.RootOf(L'C'), "/data");
    EXPECT_EQ(table.RootOf(L'Z'), "/");
    EXPECT_FALSE(table.RootOf(L'E'));
    EXPECT_FALSE(table.RootOf(L'F'));
}

TEST(DriveTableTest, SystemToHost)
{
    ScopedEnvironment drives("VNMINI_DRIVES", "D=/mnt/games;C=/home/player");
    // Either slash may separate components, and repeated separators collapse. Dots are resolved,
    // and '..' stops at the drive root, so D:\..\..\etc\passwd stays under /mnt/games.
    const struct {
        const wchar_t* system;
        const char* host;
    } cases[] = {
        {L"D:\\Games\\TovikVarnel", "/mnt/games/Games/TovikVarnel"},
        {L"d:/Games//x/", "/mnt/games/Games/x"},
        {L"D:", "/mnt/games"},
        {L"D:\\", "/mnt/games"},
        {L"D:\\a\\.\\b\\..\\c", "/mnt/games/a/c"},
        {L"D:\\..\\..\\etc\\passwd", "/mnt/games/etc/passwd"},
        {L"Z:\\etc", "/etc"},
        {L"z:\\", "/"},
        {L"C:\\Tovik网络\\TovikVarnel", "/home/player/Tovik网络/TovikVarnel"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToHostPath(c.system), std::optional<std::string>(c.host)) << c.system;
    }
}

TEST(DriveTableTest, SystemPathsThatDoNotMap)
{
    ScopedEnvironment drives("VNMINI_DRIVES", "D=/mnt/games");
    const struct {
        const wchar_t* system;
        ErrorCode error;
    } cases[] = {
        {L"Games\\TovikVarnel", kErrorPathNotFound},
        {L"\\\\server\\share\\x", kErrorPathNotFound},
        {L"Q:\\x", kErrorPathNotFound},
        {L"D:relative", kErrorPathNotFound},
        {L"", kErrorPathNotFound},
        {L"D:\\a|b", kErrorInvalidName},
        {L"D:\\file:stream", kErrorInvalidName},
    };
    for (const auto& c : cases) {
        // Cleared first, so the code checked below comes from this call.
        SetLastError(kErrorSuccess);
        EXPECT_FALSE(ToHostPath(c.system)) << c.system;
        EXPECT_EQ(GetLastError(), c.error) << c.system;
    }
    SetLastError(kErrorSuccess);
    // The explicit length 7 keeps the embedded NUL that a C string would cut off.
    EXPECT_FALSE(ToHostPath(std::wstring(L"D:\\a\0b", 7)));
    EXPECT_EQ(GetLastError(), kErrorInvalidName);
}

TEST(DriveTableTest, HostToSystemTakesTheLongestMatchingRoot)
{
    // E's root /home/play is a string prefix of C's root, but a root matches only whole
    // components. So /home/playerx/a matches neither and falls back to Z, while paths under
    // /home/player/games pick D, the longest root, over C.
    ScopedEnvironment drives("VNMINI_DRIVES", "C=/home/player;D=/home/player/games;E=/home/play");
    const struct {
        const char* host;
        const wchar_t* system;
    } cases[] = {
        {"/home/player/games/x/y.exe", L"D:\\x\\y.exe"},
        {"/home/player/games", L"D:\\"},
        {"/home/player/gamesx", L"C:\\gamesx"},
        {"/home/player/Tovik网络", L"C:\\Tovik网络"},
        {"/home/playerx/a", L"Z:\\home\\playerx\\a"},
        {"/home/play/a/../b", L"E:\\b"},
        {"/", L"Z:\\"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToSystemPath(c.host), c.system) << c.host;
    }
}

TEST(DriveTableTest, WithoutAHoldingDriveHostPathsFail)
{
    // Z now maps /srv instead of /, so a host path outside every root has no drive and yields an
    // empty string.
    ScopedEnvironment drives("VNMINI_DRIVES", "Z=/srv");
    SetLastError(kErrorSuccess);
    EXPECT_EQ(ToSystemPath("/etc/passwd"), L"");
    EXPECT_EQ(GetLastError(), kErrorPathNotFound);
    EXPECT_EQ(ToSystemPath("/srv/a"), L"Z:\\a");
}

TEST(DriveTableTest, ModulePathIsShownUnderItsDrive)
{
    const std::filesystem::path image = std::filesystem::read_symlink("/proc/self/exe");
    ScopedEnvironment drives("VNMINI_DRIVES", "E=" + image.parent_path().string());
    EXPECT_EQ(GetModuleFileName(), L"E:\\" + image.filename().wstring());
    EXPECT_EQ(GetModuleDirectory(), L"E:\\");

    // Remapping E to the grandparent makes the module directory appear one level down, under the
    // parent's name.
    ScopedEnvironment nested("VNMINI_DRIVES", "E=" + image.parent_path().parent_path().string());
    EXPECT_EQ(GetModuleDirectory(), L"E:\\" + image.parent_path().filename().wstring());
}

}  // namespace
}  // namespace platform
