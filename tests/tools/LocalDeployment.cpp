/*
 * Holds one in-process deployment::Deployment for tests and reads back what it records. Start
 * replaces any earlier deployment, and the switch setters, Info and the log readers all go through
 * that pointer. The request log and the run records are JSON-lines files that are read again on
 * every call. The wait functions poll them every 10 ms until a condition holds or a deadline
 * passes.
 */
#include "tools/LocalDeployment.h"

#include "deployment/JsonText.h"
#include "support/TestHome.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace testsupport {

LocalDeployment::~LocalDeployment() = default;

deployment::DeploymentOptions LocalDeployment::TestOptions()
{
    // Static and atomic, so every options object gets its own work directory, even with parallel
    // callers: deployment-1, deployment-2 and so on.
    static std::atomic<int> started{0};
    deployment::DeploymentOptions options;
    options.httpPort = 0;
    options.httpsPort = 0;
    options.logPort = 0;
    options.controlPort = 0;
    options.dnsPort = 0;
    options.mirrors = 3;
    options.packageSize = 3ULL << 20;
    options.workDirectory = TestRoot() / ("deployment-" + std::to_string(++started));
    return options;
}

void LocalDeployment::Start(const deployment::DeploymentOptions& options)
{
    // The old deployment is destroyed before the new one is built, so the two never run at once.
    deployment_.reset();
    deployment_ = std::make_unique<deployment::Deployment>(options);
}

void LocalDeployment::Stop()
{
    if (deployment_) {
        deployment_->Stop();
    }
}

const deployment::DeploymentInfo& LocalDeployment::Info() const
{
    if (!deployment_) {
        throw std::logic_error("the local deployment was not started");
    }
    return deployment_->Info();
}

void LocalDeployment::SetSwitch(const std::string& source, const deployment::SourceFaults& faults)
{
    deployment_->SetFaults(source, faults);
}

void LocalDeployment::SetSwitch(const std::string& source, const std::string& json)
{
    // Malformed JSON throws invalid_argument quoting the text, and anything that FromJson throws
    // passes through unchanged.
    const auto parsed = deployment::ParseJson(json);
    if (!parsed) {
        throw std::invalid_argument("switches are not JSON: " + json);
    }
    SetSwitch(source, deployment::SourceFaults::FromJson(*parsed));
}

void LocalDeployment::SetDnsSwitch(const std::string& json)
{
    const auto parsed = deployment::ParseJson(json);
    if (!parsed) {
        throw std::invalid_argument("DNS switches are not JSON: " + json);
    }
    deployment_->SetDnsSwitches(deployment::DnsSwitches::FromJson(*parsed));
}

void LocalDeployment::SetConfigAnswer(const std::string& source, const std::string& answer,
                                      deployment::ConfigEncoding encoding)
{
    // Only the answer and the encoding are set; every other switch keeps its default value.
    deployment::SourceFaults faults;
    faults.configAnswer = answer;
    faults.configEncoding = encoding;
    SetSwitch(source, faults);
}

std::vector<Json::Value> LocalDeployment::RequestLog() const
{
    return ReadJsonLines(Info().requestLog);
}

std::vector<Json::Value> LocalDeployment::Requests(const std::string& source) const
{
    auto lines = RequestLog();
    std::erase_if(lines, [&](const Json::Value& line) {
        return line["kind"].asString() != "http" || line["source"].asString() != source;
    });
    return lines;
}

std::vector<Json::Value> LocalDeployment::AwaitRequests(const std::string& source, std::size_t count) const
{
    // The predicate ignores the log it is handed and reads it again through Requests. After the 30
    // s default time-out, the lines seen so far are returned with no error.
    WaitForRequestLog([&](const auto&) { return Requests(source).size() >= count; });
    return Requests(source);
}

bool LocalDeployment::WaitForRequestLog(const std::function<bool(const std::vector<Json::Value>&)>& done,
                                        std::chrono::milliseconds timeout) const
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // done is tested before the deadline, so a condition that already holds returns true even with
    // a zero time-out.
    while (!done(RequestLog())) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

std::vector<std::filesystem::path> LocalDeployment::Reports() const
{
    std::vector<std::filesystem::path> reports;
    // Because error is passed, a missing log directory gives an empty list instead of throwing.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(Info().logDirectory, error)) {
        reports.push_back(entry.path());
    }
    const auto number = [](const std::filesystem::path& path) {
        // Parses what follows "report-" in the stem, so report-12 gives 12. As a result report-10
        // sorts after report-9, not before it as plain text would.
        return std::stoi(path.stem().string().substr(std::string("report-").size()));
    };
    std::sort(reports.begin(), reports.end(), [&](const auto& a, const auto& b) { return number(a) < number(b); });
    return reports;
}

std::vector<Json::Value> AwaitLauncherRuns(const std::filesystem::path& record)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        std::vector<Json::Value> runs = ReadJsonLines(record);
        std::erase_if(runs, [](const Json::Value& run) {
            return !run["program"].asString().ends_with("TovikLauncher.exe");
        });
        // Returns as soon as one launcher run is found or 5 s have passed, so an empty result
        // means no run came in time.
        if (!runs.empty() || std::chrono::steady_clock::now() >= deadline) {
            return runs;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::vector<Json::Value> ReadJsonLines(const std::filesystem::path& path)
{
    std::vector<Json::Value> lines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        // Lines that do not parse, blank ones included, are skipped, and a file that cannot be
        // opened reads as no lines.
        if (auto json = deployment::ParseJson(line)) {
            lines.push_back(std::move(*json));
        }
    }
    return lines;
}

std::string ReadFileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // Binary mode returns bytes such as CR LF unchanged.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace testsupport
