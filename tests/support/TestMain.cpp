#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>

#include "platform/Environment.h"
#include "support/ChildSanitizerReports.h"
#include "support/TestHome.h"

namespace {

std::filesystem::path MakeTestRoot()
{
    std::random_device random;
    const auto root = std::filesystem::temp_directory_path() /
                      ("vnmini-test-" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directories(root / "home");
    std::filesystem::create_directories(root / "c");
    return root;
}

}  // namespace

namespace testsupport {

const std::filesystem::path& TestRoot()
{
    static const std::filesystem::path root = MakeTestRoot();
    return root;
}

}  // namespace testsupport

// Every test process gets its own home and C: drive so that nothing a test does reaches the
// real home directory, and fails a test when a program it started has a sanitizer report.
int main(int argc, char** argv)
{
    const auto& root = testsupport::TestRoot();
    platform::SetEnvironmentVariable("VNMINI_HOME", (root / "home").string());
    platform::SetEnvironmentVariable("VNMINI_DRIVES", "C=" + (root / "c").string());
    ::testing::InitGoogleTest(&argc, argv);
    auto listener = std::make_unique<testsupport::ChildSanitizerReports>(root / "sanitizer-reports");
    testsupport::ChildSanitizerReports& childReports = *listener;
    ::testing::UnitTest::GetInstance()->listeners().Append(listener.release());
    int result = RUN_ALL_TESTS();
    if (!childReports.NoLateReports()) {
        result = 1;
    }
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return result;
}
