#pragma once

#include <filesystem>

#include "platform/ScopedEnvironment.h"

namespace testsupport {

// A test's own corner for installs: a directory named after the running test under the test
// root, holding the program's home (VNMINI_HOME = "home"), drives C: ("c") and D: ("d")
// (VNMINI_DRIVES), and the sample programs' run record (VNMINI_SAMPLE_RECORD = "runs.jsonl").
// The variables get their old values back when it goes. One per test, on the test's thread.
class InstallerSandbox {
public:
    InstallerSandbox();

    const std::filesystem::path& Root() const { return root_; }
    std::filesystem::path RunRecord() const { return root_ / "runs.jsonl"; }

private:
    std::filesystem::path root_;
    ScopedEnvironment home_;
    ScopedEnvironment drives_;
    ScopedEnvironment record_;
};

}  // namespace testsupport
