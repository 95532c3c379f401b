#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace testsupport {

// Sanitizer reports of the programs a test starts: the deployment, the installer, the fetch
// tool, the sample package and launcher, and whatever they start in turn. A child reports on
// its own standard error, which tests send to files or read for other things, and ends with an
// exit code that tests compare with other values, so a report there would pass unseen. The test
// program therefore hands its children (through the environment they inherit) options that
// write every report into a directory of this process and end the child with
// kChildSanitizerExitCode, and this listener fails the test during which a report appeared.
// This process's own sanitizer read its options at start and keeps reporting on standard error.
// Made once by the test main, on the main thread; gtest owns it once appended.
class ChildSanitizerReports : public ::testing::EmptyTestEventListener {
public:
    // The exit code of a child its sanitizer ended: no program of ours uses it.
    static constexpr int kChildSanitizerExitCode = 86;

    // Sets ASAN_OPTIONS, UBSAN_OPTIONS and TSAN_OPTIONS for children: the options this process
    // got, then log_path into `directory` (created) and exitcode.
    explicit ChildSanitizerReports(std::filesystem::path directory);

    void OnTestEnd(const ::testing::TestInfo& test) override;
    // For reports outside any test (children that ended after the last one, or a program run
    // without tests): prints them on standard error and returns false when there were any.
    bool NoLateReports();

private:
    // The text of each report not taken before, with the file it came from.
    std::vector<std::string> TakeNewReports();

    const std::filesystem::path directory_;
    std::set<std::filesystem::path> taken_;
};

}  // namespace testsupport
