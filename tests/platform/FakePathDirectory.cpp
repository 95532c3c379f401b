/*
 * Points PATH at a fresh directory under the test root while the object lives. The constructor
 * saves PATH, wipes and recreates the directory, and sets PATH to it alone. The destructor puts
 * back the saved value, or an empty string if PATH was unset.
 */
#include "platform/FakePathDirectory.h"

#include <fstream>

#include "platform/Environment.h"
#include "support/TestHome.h"

namespace testsupport {

FakePathDirectory::FakePathDirectory(const std::string& name)
    : directory_(TestRoot() / name), savedPath_(platform::GetEnvironmentVariable("PATH").value_or(""))
{
    std::filesystem::remove_all(directory_);
    std::filesystem::create_directories(directory_);
    platform::SetEnvironmentVariable("PATH", directory_.string());
}

FakePathDirectory::~FakePathDirectory()
{
    platform::SetEnvironmentVariable("PATH", savedPath_);
}

void FakePathDirectory::AddScript(const std::string& program, const std::string& body) const
{
    const auto path = directory_ / program;
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    // owner_all replaces the mode, so the script can be run by its owner.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

}  // namespace testsupport
