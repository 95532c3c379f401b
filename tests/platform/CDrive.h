#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "support/TestHome.h"

namespace testsupport {

// The host side of the test C: drive.
inline std::filesystem::path CDriveHost(const std::filesystem::path& relative = {})
{
    return TestRoot() / "c" / relative;
}

inline void WriteHostFile(const std::filesystem::path& path, std::string_view content)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

inline std::string ReadHostFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Removes every write permission bit, which makes the file read-only for the platform layer.
inline void MakeHostFileReadOnly(const std::filesystem::path& path)
{
    std::filesystem::permissions(path,
                                 std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                     std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
}

// A fixture with a fresh directory on C: named after the running test.
class CDriveDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        host_ = CDriveHost(name);
        std::filesystem::create_directories(host_);
        directory_ = L"C:\\" + std::wstring(name.begin(), name.end());
    }

    std::wstring SystemPath(const std::wstring& name) const { return directory_ + L"\\" + name; }
    std::filesystem::path HostPath(const std::string& name) const { return host_ / name; }

    std::wstring directory_;
    std::filesystem::path host_;
};

}  // namespace testsupport
