#pragma once

#include "deployment/Deployment.h"

#include <json/value.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

// The local deployment for tests, in-process: free ports (so test executables can run in
// parallel), a small padded package and a work directory under the test root. Stopped by
// the destructor at the latest.
//
//     testsupport::LocalDeployment deployment;
//     deployment.Start();                     // or Start(options), e.g. options.packageExitCode = 3
//     deployment.SetSwitch("mirror1", R"({"status": 503})");
//     deployment.SetConfigAnswer("update", "[Install]\r\nVersion=..\\x\r\n");
//     ... run the client against deployment.Info().configUrls ...
//     auto requests = deployment.Requests("download");
class LocalDeployment {
public:
    LocalDeployment() = default;
    ~LocalDeployment();
    LocalDeployment(const LocalDeployment&) = delete;
    LocalDeployment& operator=(const LocalDeployment&) = delete;

    // Free ports, a 3 MiB package, a work directory under the test root.
    static deployment::DeploymentOptions TestOptions();

    // Throws when the deployment cannot start; returns once it serves.
    void Start(const deployment::DeploymentOptions& options = TestOptions());
    void Stop();

    const deployment::DeploymentInfo& Info() const;

    void SetSwitch(const std::string& source, const deployment::SourceFaults& faults);
    // The switches as JSON, e.g. R"({"stall_after": 65536})"; "{}" clears them.
    void SetSwitch(const std::string& source, const std::string& json);
    void SetDnsSwitch(const std::string& json);
    // A hostile update server: the source ("update-https", "update", "update2"; see
    // kUpdateSources) answers the configuration path with `answer` verbatim, in `encoding`.
    // Replaces the source's other switches, as SetSwitch does.
    void SetConfigAnswer(const std::string& source, const std::string& answer,
                         deployment::ConfigEncoding encoding = deployment::ConfigEncoding::Utf8);
    // The sources of Info().configUrls, in the installer's order.
    static constexpr const char* kUpdateSources[] = {"update-https", "update", "update2"};

    // Every line of the request log so far, in order.
    std::vector<Json::Value> RequestLog() const;
    // The HTTP lines of one source ("download", "mirror2", "cdn-https", "log", ...).
    std::vector<Json::Value> Requests(const std::string& source) const;
    // A line is written once its response has gone out, so a client may see the answer a
    // moment before its line: this waits (30 s at most) until the source has `count` lines.
    std::vector<Json::Value> AwaitRequests(const std::string& source, std::size_t count) const;
    // Polls the request log until `done` holds for it (true) or the time-out passes (false).
    bool WaitForRequestLog(const std::function<bool(const std::vector<Json::Value>&)>& done,
                           std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;

    // The accepted download reports, oldest first.
    std::vector<std::filesystem::path> Reports() const;

private:
    std::unique_ptr<deployment::Deployment> deployment_;
};

// The lines of a JSON-lines file (the request log, the sample programs' run records);
// empty when the file does not exist.
std::vector<Json::Value> ReadJsonLines(const std::filesystem::path& path);
// The runs of the sample launcher in a run record (the package's runs left out), waiting up to
// 5 s for the first: the launcher writes its line a moment after it was started.
std::vector<Json::Value> AwaitLauncherRuns(const std::filesystem::path& record);
// The bytes of a file; empty when it does not exist.
std::string ReadFileBytes(const std::filesystem::path& path);

}  // namespace testsupport
