/*
 * Exercises the emulated registry. Keys created under a root are stored in a per-root .reg file
 * under the test home, and they survive being closed and reopened. Key paths and value names match
 * ignoring case, and missing keys or values report file not found. ReadValue opens a fresh key on
 * every call, so checks see what was stored rather than what one open key object holds. The tests
 * also cover deleting only childless keys and two threads adding values to one key.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "platform/RegistryKey.h"
#include "support/TestHome.h"

namespace platform {
namespace {

constexpr auto kUser = RegistryRoot::CurrentUser;
constexpr auto kMachine = RegistryRoot::LocalMachine;

// Returns the value's data, or nullopt when the key cannot be opened or the value is absent, so
// one expectation covers both outcomes.
std::optional<std::wstring> ReadValue(RegistryRoot root, const std::wstring& key, const std::wstring& name)
{
    std::optional<RegistryKey> opened;
    if (RegistryKey::Open(root, key, opened) != kErrorSuccess) {
        return std::nullopt;
    }
    RegistryValue value;
    if (opened->QueryValue(name, value) != kErrorSuccess) {
        return std::nullopt;
    }
    return value.data;
}

TEST(RegistryKeyTest, ValuesSurviveReopeningAndIgnoreCase)
{
    {
        std::optional<RegistryKey> key;
        ASSERT_EQ(RegistryKey::Create(kUser, L"Software\\TovikLauncher", key), kErrorSuccess);
        ASSERT_EQ(key->SetValue(L"InstPath", {kRegSz, L"D:\\Tovik网络\\TovikVarnel"}), kErrorSuccess);
        // Tabs, CRLF and a percent sign check that the text comes back from the stored file
        // unchanged and that the expand-string type is kept.
        ASSERT_EQ(key->SetValue(L"Odd", {kRegExpandSz, L"tab\there\r\nline 100%25"}), kErrorSuccess);
    }
    // The key object has gone out of scope by now, and the current-user root's file exists on
    // disk.
    EXPECT_TRUE(std::filesystem::exists(testsupport::TestRoot() / "home" / "registry" / "HKEY_CURRENT_USER.reg"));

    std::optional<RegistryKey> reopened;
    // Different case and a trailing backslash still name the same key.
    ASSERT_EQ(RegistryKey::Open(kUser, L"SOFTWARE\\tovikLAUNCHER\\", reopened), kErrorSuccess);
    RegistryValue value;
    ASSERT_EQ(reopened->QueryValue(L"instpath", value), kErrorSuccess);
    EXPECT_EQ(value.type, kRegSz);
    EXPECT_EQ(value.data, L"D:\\Tovik网络\\TovikVarnel");
    ASSERT_EQ(reopened->QueryValue(L"Odd", value), kErrorSuccess);
    EXPECT_EQ(value.type, kRegExpandSz);
    EXPECT_EQ(value.data, L"tab\there\r\nline 100%25");

    // Setting a differently cased name overwrites the existing value instead of adding a second
    // one, as the read under the original spelling shows.
    ASSERT_EQ(reopened->SetValue(L"INSTPATH", {kRegSz, L"E:\\x"}), kErrorSuccess);
    EXPECT_EQ(ReadValue(kUser, L"Software\\TovikLauncher", L"InstPath"), L"E:\\x");
    // A value belongs to one key only: neither the parent key nor the same path under the machine
    // root sees it.
    EXPECT_EQ(ReadValue(kUser, L"Software", L"InstPath"), std::nullopt);
    EXPECT_EQ(ReadValue(kMachine, L"Software\\TovikLauncher", L"InstPath"), std::nullopt);
}

TEST(RegistryKeyTest, MissingKeysAndValues)
{
    std::optional<RegistryKey> key;
    // Open on a missing key fails and leaves the optional empty.
    EXPECT_EQ(RegistryKey::Open(kMachine, L"SOFTWARE\\Nothing", key), kErrorFileNotFound);
    EXPECT_FALSE(key);
    EXPECT_EQ(RegistryKey::Delete(kMachine, L"SOFTWARE\\Nothing"), kErrorFileNotFound);

    // Create makes the missing path, and the new key starts with no values.
    ASSERT_EQ(RegistryKey::Create(kMachine, L"SOFTWARE\\Missing", key), kErrorSuccess);
    RegistryValue value;
    EXPECT_EQ(key->QueryValue(L"InstPath", value), kErrorFileNotFound);
    EXPECT_EQ(key->DeleteValue(L"InstPath"), kErrorFileNotFound);
    ASSERT_EQ(key->SetValue(L"InstPath", {kRegSz, L"x"}), kErrorSuccess);
    EXPECT_EQ(key->DeleteValue(L"instpath"), kErrorSuccess);
    EXPECT_EQ(key->QueryValue(L"InstPath", value), kErrorFileNotFound);
}

TEST(RegistryKeyTest, DeletingKeys)
{
    std::optional<RegistryKey> key;
    ASSERT_EQ(RegistryKey::Create(kUser, L"Software\\Parent\\Child", key), kErrorSuccess);
    ASSERT_EQ(key->SetValue(L"v", {kRegSz, L"1"}), kErrorSuccess);

    // A key that still has a subkey cannot be deleted, and an empty path is refused the same way.
    EXPECT_EQ(RegistryKey::Delete(kUser, L"Software\\Parent"), kErrorAccessDenied);
    EXPECT_EQ(RegistryKey::Delete(kUser, L""), kErrorAccessDenied);
    // Once the child is gone, the parent has no subkeys and can be deleted.
    EXPECT_EQ(RegistryKey::Delete(kUser, L"software\\parent\\CHILD"), kErrorSuccess);
    EXPECT_EQ(ReadValue(kUser, L"Software\\Parent\\Child", L"v"), std::nullopt);
    EXPECT_EQ(RegistryKey::Delete(kUser, L"Software\\Parent"), kErrorSuccess);
    EXPECT_EQ(RegistryKey::Open(kUser, L"Software\\Parent", key), kErrorFileNotFound);
    // Deleting Parent leaves Software in place.
    EXPECT_EQ(RegistryKey::Open(kUser, L"Software", key), kErrorSuccess);
}

TEST(RegistryKeyTest, WritersOnSeveralThreadsLoseNothing)
{
    // Each thread opens its own key object on the same path and sets 20 distinctly named values.
    const auto writer = [](const std::wstring& prefix) {
        std::optional<RegistryKey> key;
        ASSERT_EQ(RegistryKey::Create(kUser, L"Software\\Run", key), kErrorSuccess);
        for (int i = 0; i < 20; ++i) {
            ASSERT_EQ(key->SetValue(prefix + std::to_wstring(i), {kRegSz, L"x"}), kErrorSuccess);
        }
    };
    std::thread first(writer, L"a");
    std::thread second(writer, L"b");
    first.join();
    second.join();
    // All 40 values must be readable afterward, so neither thread's writes replaced the other's.
    for (int i = 0; i < 20; ++i) {
        EXPECT_TRUE(ReadValue(kUser, L"Software\\Run", L"a" + std::to_wstring(i)));
        EXPECT_TRUE(ReadValue(kUser, L"Software\\Run", L"b" + std::to_wstring(i)));
    }
}

}  // namespace
}  // namespace platform
