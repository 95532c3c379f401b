#pragma once

#include <string>

namespace testsupport {

// A command line that runs this test executable again as a helper process, which does one job
// (named by `role` and `arguments`, see HelperProcess.cpp) before any test or test set-up runs,
// so it keeps the VNMINI_HOME and drives of the test that started it. The executable is named by
// its system path, or by its host path when the line is handed to a host program (setpriv).
enum class HelperImage { SystemPath, HostPath };
std::wstring HelperCommandLine(const std::wstring& role, const std::wstring& arguments,
                               HelperImage image = HelperImage::SystemPath);

}  // namespace testsupport
