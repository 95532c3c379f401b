#pragma once

#include <filesystem>

namespace testsupport {

// The temporary directory of this test process; VNMINI_HOME is its "home" and the C: drive
// its "c" subdirectory.
const std::filesystem::path& TestRoot();

}  // namespace testsupport
