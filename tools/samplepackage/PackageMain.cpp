#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "LauncherPayload.h"
#include "samplepackage/HostPath.h"
#include "samplepackage/PackageExitCode.h"
#include "samplepackage/RunRecord.h"

// The sample package: `tvinstaller.exe /S "/unpack=<dir>" /launch=off` writes the launcher
// it carries into <dir> as an executable TovikLauncher.exe. Exit code 0 on success, 1 when
// the directory is missing from the command line, names no directory of its drive or cannot
// be written; the code of its exit-code mark, installing nothing, when its image carries one.
namespace {

constexpr std::string_view kUnpackPrefix = "/unpack=";

std::string UnpackDirectory(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.starts_with(kUnpackPrefix)) {
            return argument.substr(kUnpackPrefix.size());
        }
    }
    return {};
}

bool WriteLauncher(const std::filesystem::path& directory)
{
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    const auto target = directory / "TovikLauncher.exe";
    {
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(samplepackage::kLauncherBytes),
                  static_cast<std::streamsize>(samplepackage::kLauncherSize));
        if (!out.flush()) {
            return false;
        }
    }
    using std::filesystem::perms;
    std::filesystem::permissions(target, perms::owner_exec | perms::group_exec | perms::others_exec,
                                 std::filesystem::perm_options::add, error);
    return !error;
}

}  // namespace

int main(int argc, char** argv)
{
    samplepackage::RecordRun(argc, argv);
    if (const auto exitCode = samplepackage::ReadPackageExitCodeMark(samplepackage::OwnPath(argv[0]))) {
        std::cerr << "tvinstaller: this package was made to fail: exit code " << *exitCode << ", nothing installed\n";
        return *exitCode;
    }
    const std::string directory = UnpackDirectory(argc, argv);
    if (directory.empty()) {
        std::cerr << "tvinstaller: no /unpack=<dir> on the command line\n";
        return 1;
    }
    const auto host = samplepackage::ToHostPath(directory);
    if (host.path.empty()) {
        std::cerr << "tvinstaller: cannot unpack into " << directory << ": " << host.problem << '\n';
        return 1;
    }
    if (!WriteLauncher(host.path)) {
        std::cerr << "tvinstaller: cannot write the launcher into " << host.path << '\n';
        return 1;
    }
    samplepackage::LingerIfAsked();
    return 0;
}
