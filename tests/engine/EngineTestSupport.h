#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/LocalDeployment.h"
#include "util/BlockList.h"
#include "util/FileDigests.h"

class CDownloadTask;

namespace enginetests {

// The local deployment and the running engine (DAInit) on this thread's message loop; a task
// added through Add reports to the fixture. Files go to the test's C: drive.
class EngineTest : public ::testing::Test {
public:
    struct Completion {
        std::int32_t et;
        std::int32_t ec;
    };

    void SetUp() override;
    void TearDown() override;
    void StartDeployment(deployment::DeploymentOptions options = testsupport::LocalDeployment::TestOptions());

    // DAAddDownloadTask of the package to C:\<name>, of the package's size unless `size` is given.
    void Add(const std::string& name, const std::wstring& ips = L"", const std::wstring& cdnHost = L"",
             std::int64_t cdnMinSpeed = 0, std::optional<std::int64_t> size = std::nullopt);
    CDownloadTask* Task(const std::string& name) const;
    // Runs messages and due retries until the task completed (true) or 60 s passed.
    bool AwaitCompletion();
    bool PumpUntil(const std::function<bool()>& done);
    // Adds the task on a frozen tick count (so only the first progress notice of the burst goes
    // out), lets the download host stall after `bytes`, waits until they are in the data file and
    // cancels the task: what it saved must still claim what it should.
    void CancelAfterStalledBytes(const std::string& name, std::uint64_t bytes);

    static std::wstring SystemPath(const std::string& name);
    static std::filesystem::path HostPath(const std::string& name);
    std::wstring PackageUrl() const;
    std::wstring Mirror(std::size_t index) const;
    std::wstring CdnHost() const;
    // The package requests a source answered; the sum of their body bytes.
    std::vector<Json::Value> PackageRequests(const std::string& source) const;
    std::uint64_t ServedBytes() const;
    std::string FileMd5(const std::filesystem::path& path) const;
    // The engine handed over the package's MD5 and SHA-256 before the completion.
    void ExpectPackageDigests() const;

    testsupport::LocalDeployment deployment;
    std::string package;
    std::optional<Completion> completion;
    // Every task hashes its file as it arrives; the digests of the last one that ended well.
    std::optional<FileDigests> digests;
    std::vector<std::int64_t> progress;
    // Given to the tasks Add makes.
    std::shared_ptr<const BlockList> blockList;
};

}  // namespace enginetests
