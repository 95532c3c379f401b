#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Maps drive letters to host directories. By default C: is the user's home directory and Z: is
// the host root; VNMINI_DRIVES ("D=/mnt/games;E=/data") adds or replaces drives.
class DriveTable {
public:
    // The table as the environment defines it at the time of the call.
    static DriveTable FromEnvironment();

    // Upper-case letter -> host root (absolute, no trailing slash except for "/").
    const std::map<wchar_t, std::string>& Roots() const { return roots_; }
    std::optional<std::string> RootOf(wchar_t letter) const;

    // "D:\Games\x" or "d:/Games/x" -> "<root of D>/Games/x". "." and ".." are resolved without
    // ever leaving the drive, as Windows does. Fails with the last error set: 3 for a relative
    // path, a network path or an unknown drive; 123 for a name Windows rejects.
    std::optional<std::string> ToHostPath(std::wstring_view systemPath) const;
    // The components that the part of a path below its drive ("\a\.\b\..\c") names, as
    // ToHostPath resolves them: empty ones and "." dropped, ".." taking away the one before but
    // never leaving the drive. Nothing when `accept` refuses a named component (".." too refers
    // to one that was named).
    static std::optional<std::vector<std::wstring_view>> ResolveComponents(
        std::wstring_view rest, bool (*accept)(std::wstring_view component) = nullptr);

    // A host path shown under the drive whose root is its longest prefix ("C:\x", "Z:\").
    // Fails with 3 when no drive holds it.
    std::optional<std::wstring> ToSystemPath(const std::string& hostPath) const;

private:
    explicit DriveTable(std::map<wchar_t, std::string> roots) : roots_(std::move(roots)) {}

    std::map<wchar_t, std::string> roots_;
};

}  // namespace platform
