#include <filesystem>
#include <iostream>

#include "platform/Process.h"
#include "support/ChildSanitizerReports.h"

// vnmini-sanitizer-gate <report directory> <program> [arguments...]
// Runs a test that is no test program of ours (the demo script) so that a sanitizer report in
// anything it starts fails it, as the test programs' own harness does for their tests: exit 1
// with the reports on stderr when there are any, else the program's exit code.
int main(int argc, char** argv)
{
    if (argc < 3) {
        std::cerr << "usage: vnmini-sanitizer-gate <report directory> <program> [arguments...]\n";
        return 2;
    }
    const std::filesystem::path directory = argv[1];
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
    testsupport::ChildSanitizerReports reports(directory);
    const auto program = platform::StartHostProgram({.program = argv[2], .arguments = {argv + 2, argv + argc}});
    if (!program) {
        std::cerr << "vnmini-sanitizer-gate: cannot start " << argv[2] << '\n';
        return 2;
    }
    program->Wait(platform::kInfinite);
    std::uint32_t exitCode = 0;
    program->GetExitCode(&exitCode);
    if (!reports.NoLateReports()) {
        return 1;
    }
    return static_cast<int>(exitCode);
}
