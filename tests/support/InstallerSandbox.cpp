/*
 * Gives each test its own directory under the test root, named after the running test alone and
 * not its suite. The home and drive subdirectories are created before the scoped variables point
 * at them.
 */
#include "support/InstallerSandbox.h"

#include <gtest/gtest.h>

#include "support/TestHome.h"

namespace testsupport {
namespace {

std::string Prepared(const std::filesystem::path& directory)
{
    std::filesystem::create_directories(directory);
    return directory.string();
}

std::filesystem::path TestDirectory()
{
    return TestRoot() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

}  // namespace

InstallerSandbox::InstallerSandbox()
    : root_(TestDirectory()),
      home_("VNMINI_HOME", Prepared(root_ / "home")),
      drives_("VNMINI_DRIVES", "C=" + Prepared(root_ / "c") + ";D=" + Prepared(root_ / "d")),
      record_("VNMINI_SAMPLE_RECORD", RunRecord().string())
{
}

}  // namespace testsupport
