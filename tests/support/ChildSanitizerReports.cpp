#include "support/ChildSanitizerReports.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <utility>

#include "platform/Environment.h"

namespace testsupport {

ChildSanitizerReports::ChildSanitizerReports(std::filesystem::path directory) : directory_(std::move(directory))
{
    std::filesystem::create_directories(directory_);
    // Each child adds its process id to the path, so children never write into one file. The
    // leak checker's list of the suppressions it used is no report, and would otherwise be
    // the whole log of every child that reads fonts.
    const std::string childOptions = "log_path=" + (directory_ / "report").string() +
                                     ":exitcode=" + std::to_string(kChildSanitizerExitCode) + ":print_suppressions=0";
    for (const char* variable : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"}) {
        const auto inherited = platform::GetEnvironmentVariable(variable).value_or("");
        // Later options win, so the child's log_path is ours whatever this process was given.
        platform::SetEnvironmentVariable(variable, inherited.empty() ? childOptions : inherited + ":" + childOptions);
    }
}

void ChildSanitizerReports::OnTestEnd(const ::testing::TestInfo&)
{
    // Listeners end a test before the result printer does, and the test is still the current
    // one, so the failure counts for it and shows in its output.
    for (const std::string& report : TakeNewReports()) {
        ADD_FAILURE() << "a program this test started has a sanitizer report:\n" << report;
    }
}

bool ChildSanitizerReports::NoLateReports()
{
    const std::vector<std::string> reports = TakeNewReports();
    for (const std::string& report : reports) {
        std::cerr << "a started program has a sanitizer report outside any test:\n"
                  << report << '\n';
    }
    return reports.empty();
}

std::vector<std::string> ChildSanitizerReports::TakeNewReports()
{
    std::vector<std::string> reports;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(directory_, error)) {
        if (!taken_.insert(entry.path()).second) {
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        reports.push_back(entry.path().string() + ":\n" +
                          std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
    return reports;
}

}  // namespace testsupport
