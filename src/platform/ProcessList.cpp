/*
 * Reads /proc to list processes and to find what each one runs. ProcessImageHostPath resolves
 * /proc/<id>/exe, drops the kernel's deleted mark, and returns a "#!" script found in argv[1] or
 * argv[2] instead of its interpreter. SnapshotProcesses applies it to each numeric /proc entry,
 * falls back to the kernel's short name, and sorts the result by id.
 */
#include "platform/ProcessList.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/LastError.h"
#include "platform/PathMapping.h"
#include "platform/TextConversion.h"

namespace platform {

namespace {

namespace fs = std::filesystem;

// An interpreter reaches a script through argv[1], or argv[2] when "#!" gave it an argument.
constexpr std::size_t kScriptArgumentSlots = 2;

fs::path ProcDirectory(std::uint32_t processId)
{
    return fs::path("/proc") / std::to_string(processId);
}

// cmdline holds NUL-separated arguments, each read as one string; an unreadable file gives an
// empty list.
std::vector<std::string> ReadCommandLine(std::uint32_t processId)
{
    std::ifstream in(ProcDirectory(processId) / "cmdline", std::ios::binary);
    std::vector<std::string> arguments;
    std::string argument;
    while (std::getline(in, argument, '\0')) {
        arguments.push_back(argument);
    }
    return arguments;
}

// Only absolute paths are checked, since a relative one would resolve against this process's
// working directory rather than the target's.
bool IsScript(const std::string& path)
{
    std::error_code error;
    if (path.empty() || path.front() != '/' || !fs::is_regular_file(path, error)) {
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    char magic[2] = {};
    return in.read(magic, sizeof(magic)) && magic[0] == '#' && magic[1] == '!';
}

std::optional<std::string> ScriptOf(std::uint32_t processId, const std::string& executable)
{
    const std::vector<std::string> arguments = ReadCommandLine(processId);
    // For example, `/usr/bin/python3 /home/u/run.py` returns run.py when it begins with "#!"; an
    // argument equal to the executable's own path is skipped.
    for (std::size_t i = 1; i <= kScriptArgumentSlots && i < arguments.size(); ++i) {
        if (arguments[i] != executable && IsScript(arguments[i])) {
            return arguments[i];
        }
    }
    return std::nullopt;
}

// The size check keeps a path that consists of the mark alone unchanged.
std::string WithoutDeletedMark(std::string path)
{
    static const std::string kDeleted = " (deleted)";
    if (path.size() > kDeleted.size() && path.ends_with(kDeleted)) {
        path.resize(path.size() - kDeleted.size());
    }
    return path;
}

std::wstring KernelName(std::uint32_t processId)
{
    std::ifstream in(ProcDirectory(processId) / "comm");
    std::string name;
    std::getline(in, name);
    return Utf8ToWide(name);
}

// /proc/<id> belongs to the process's effective user.
bool RunsAsThisUser(std::uint32_t processId)
{
    struct stat status {};
    return ::stat(ProcDirectory(processId).c_str(), &status) == 0 && status.st_uid == ::geteuid();
}

// Rejects names such as "self", "12a", "0", and ids that overflow 32 bits, so only process
// directories remain.
std::optional<std::uint32_t> ParseProcessId(const std::string& name)
{
    std::uint32_t processId = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), processId);
    if (error != std::errc() || end != name.data() + name.size() || processId == 0) {
        return std::nullopt;
    }
    return processId;
}

}  // namespace

std::optional<std::string> ProcessImageHostPath(std::uint32_t processId)
{
    std::error_code error;
    const fs::path link = fs::read_symlink(ProcDirectory(processId) / "exe", error);
    if (error) {
        SetLastError(ErrorFromErrno(error.value()));
        return std::nullopt;
    }
    const std::string executable = WithoutDeletedMark(link.string());
    return ScriptOf(processId, executable).value_or(executable);
}

std::vector<ProcessEntry> SnapshotProcesses()
{
    std::vector<ProcessEntry> processes;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const auto processId = ParseProcessId(entry.path().filename().string());
        if (!processId) {
            continue;
        }
        // Entries whose image and short name are both unreadable or empty, such as a process that
        // ended meanwhile, are left out.
        ProcessEntry process{*processId, {}, {}, RunsAsThisUser(*processId)};
        if (const auto image = ProcessImageHostPath(*processId)) {
            process.imageName = Utf8ToWide(fs::path(*image).filename().string());
            process.imagePath = ToSystemPath(*image);
        } else {
            process.imageName = KernelName(*processId);
        }
        if (!process.imageName.empty()) {
            processes.push_back(std::move(process));
        }
    }
    // Directory order is unspecified, so sorting gives the promised id order.
    std::sort(processes.begin(), processes.end(),
              [](const ProcessEntry& a, const ProcessEntry& b) { return a.processId < b.processId; });
    return processes;
}

}  // namespace platform
