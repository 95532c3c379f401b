#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// One running process as a snapshot shows it.
struct ProcessEntry {
    std::uint32_t processId = 0;
    // The file name of the image ("tvinstaller.exe"); the kernel's short name when the image
    // cannot be read (kernel threads, processes of other users).
    std::wstring imageName;
    // The image as a system path; empty when it cannot be read or no drive holds it.
    std::wstring imagePath;
    // The process runs as the same user as this one (its effective user id), so this program
    // may end it without reaching into someone else's work.
    bool sameUser = false;
};

// Every process of the machine, this one included, in process id order.
std::vector<ProcessEntry> SnapshotProcesses();

// The host path of the file a process runs. For a script started directly (its interpreter
// named by "#!"), the script rather than its interpreter, since that is what was started.
std::optional<std::string> ProcessImageHostPath(std::uint32_t processId);

}  // namespace platform
