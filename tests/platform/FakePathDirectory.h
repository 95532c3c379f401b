#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

// Makes PATH name only a fresh empty directory for the life of the object, so a test decides
// which desktop tools exist; scripts added to it stand in for them.
class FakePathDirectory {
public:
    explicit FakePathDirectory(const std::string& name);
    ~FakePathDirectory();
    FakePathDirectory(const FakePathDirectory&) = delete;
    FakePathDirectory& operator=(const FakePathDirectory&) = delete;

    const std::filesystem::path& Directory() const { return directory_; }

    // A /bin/sh script named `program` running `body`.
    void AddScript(const std::string& program, const std::string& body) const;

private:
    std::filesystem::path directory_;
    std::string savedPath_;
};

}  // namespace testsupport
