/*
 * Assembles and runs the local deployment. Running owns every part: it resolves the loopback
 * addresses and builds the package and its twin, the certificate, the signed configuration and the
 * block list. It binds the source, DNS, log and control servers, fills DeploymentInfo from the
 * ports they report, and only then starts the I/O threads. The source and DNS servers share one
 * io_context run by two threads, while the log and control servers each run their own. Stop tears
 * these down in reverse, and Deployment forwards switch changes to the SwitchBoard only while
 * Running exists.
 */
#include "deployment/Deployment.h"

#include "deployment/ConfigAnswer.h"
#include "deployment/ControlServer.h"
#include "deployment/DnsServer.h"
#include "deployment/HostNames.h"
#include "deployment/InstallConfig.h"
#include "deployment/LogCollector.h"
#include "deployment/LoopbackAddress.h"
#include "deployment/LyingContent.h"
#include "deployment/Md5.h"
#include "deployment/PackageContent.h"
#include "deployment/RequestLog.h"
#include "deployment/SelfSignedCertificate.h"
#include "deployment/ServingContext.h"
#include "deployment/SignedConfig.h"
#include "deployment/SourceMap.h"
#include "deployment/SourceServer.h"
#include "deployment/SwitchBoard.h"
#include "samplepackage/PackageExitCode.h"

#include <asio/io_context.hpp>
#include <asio/ssl/context.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <thread>

namespace deployment {
namespace {

// Both threads run the same io_context, so source and DNS handlers may run at the same time.
constexpr int kIoThreads = 2;
constexpr const char* kConfigPath = "/tvminiinstall.txt";
constexpr const char* kPackagePath = "/tvinstaller.exe";
constexpr const char* kBlockListPath = "/tvinstaller.blocks";
// 1310720 bytes is 1280 KiB per listed block.
constexpr std::uint64_t kListBlockSize = 1310720;

// The package's block list: its block size, then the SHA-256 of each block.
std::string BlockListOf(const Content& package)
{
    std::string list = std::to_string(kListBlockSize) + "\n";
    // A package of 3,000,000 bytes gives blocks at 0, 1310720 and 2621440, the last one 378560
    // bytes long, so three digests follow the size line.
    for (std::uint64_t block = 0; block < package.Size(); block += kListBlockSize) {
        Sha256 sha256;
        const std::uint64_t end = std::min(block + kListBlockSize, package.Size());
        // View may return fewer bytes than asked, so each block is hashed view by view until its
        // end.
        for (std::uint64_t offset = block; offset < end;) {
            const auto view = package.View(offset, static_cast<std::size_t>(end - offset));
            sha256.Update(view);
            offset += view.size();
        }
        list += sha256.HexDigest() + "\n";
    }
    return list;
}

// One block of the published MD5 collision pair ("a" or "b"): 128 bytes that, put before the
// same bytes, make two files of one MD5 and size but different SHA-256.
std::string CollisionBlock(const std::string& which)
{
    const std::filesystem::path path = std::filesystem::path(VNMINI_COLLISION_BLOCKS) / ("md5-collision-" + which + ".bin");
    std::ifstream in(path, std::ios::binary);
    std::string block{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A missing file reads as empty and fails this check too.
    if (block.size() != 128) {
        throw std::runtime_error("the collision block " + path.string() + " cannot be read");
    }
    return block;
}

std::filesystem::path MakeWorkDirectory(const std::filesystem::path& requested)
{
    // A requested directory is created when absent and returned as an absolute path; otherwise a
    // new directory with a random number in its name is made under the system temporary directory.
    if (!requested.empty()) {
        std::filesystem::create_directories(requested);
        return std::filesystem::absolute(requested);
    }
    std::random_device random;
    const auto path = std::filesystem::temp_directory_path() / ("vnmini-deployment-" + std::to_string(random()));
    std::filesystem::create_directories(path);
    return path;
}

void WriteText(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

DnsTable MakeDnsTable(const DeploymentOptions& options, const asio::ip::address_v4& main)
{
    DnsTable table(main);
    // The carrier answer is parsed by the throwing overload, so a bad one fails with asio's
    // system_error rather than invalid_argument.
    table.Set(std::string(hostnames::kCarrierProbe), {asio::ip::make_address_v4(options.carrierAnswer)});
    for (const auto& [name, addresses] : options.dnsTable) {
        std::vector<asio::ip::address_v4> parsed;
        for (const auto& address : addresses) {
            std::error_code error;
            // The error_code overload does not throw, so the error is turned into an exception
            // that names the entry.
            parsed.push_back(asio::ip::make_address_v4(address, error));
            if (error) {
                throw std::invalid_argument("\"dns_table\" entry \"" + name + "\": bad address \"" + address + "\"");
            }
        }
        table.Set(name, parsed);
    }
    return table;
}

}  // namespace

// Member order matters for destruction. switches, rateBudget, requestLog and sourceMap are
// declared before the serving context that refers to them, and tls and io before the servers built
// on them, so every user is destroyed before what it uses.
struct Deployment::Running {
    Running(const DeploymentOptions& options, DeploymentInfo& info);
    ~Running() { Stop(); }
    void Stop();

    SwitchBoard switches;
    SourceRateBudget rateBudget;
    std::unique_ptr<RequestLog> requestLog;
    std::unique_ptr<SourceMap> sourceMap;
    std::unique_ptr<ServingContext> serving;
    asio::ssl::context tls{asio::ssl::context::tls_server};
    asio::io_context io;
    std::unique_ptr<SourceServer> sourceServer;
    std::unique_ptr<DnsServer> dnsServer;
    std::vector<std::thread> ioThreads;
    std::unique_ptr<LogCollector> logCollector;
    std::unique_ptr<ControlServer> controlServer;
};

// switches gets one entry per source name from the mirror count before any fault is set on it.
Deployment::Running::Running(const DeploymentOptions& options, DeploymentInfo& info)
    : switches(SourceMap::Names(options.mirrors))
{
    const auto mainAddress = RequireLoopback(options.address);
    const auto dnsAddress = RequireLoopback(options.dnsAddress);
    std::vector<asio::ip::address_v4> sourceAddresses{mainAddress};
    // Mirror i gets the i-th address after the main one, so sourceAddresses[0] is the main
    // address.
    for (unsigned i = 1; i <= options.mirrors; ++i) {
        sourceAddresses.push_back(LoopbackAfter(mainAddress, i));
    }
    // Faults from the options are applied before any server starts, so the first request already
    // sees them.
    for (const auto& [source, faults] : options.faults) {
        switches.SetFaults(source, faults);
    }
    switches.SetDns(options.dns);

    info.workDirectory = MakeWorkDirectory(options.workDirectory);
    info.requestLog = info.workDirectory / "requests.jsonl";
    info.logDirectory = info.workDirectory / "reports";
    info.packagePath = info.workDirectory / "tvinstaller.exe";
    info.certificate = info.workDirectory / "certificate.pem";
    // Created early because the source serving context, the DNS server and the log collector all
    // receive it.
    requestLog = std::make_unique<RequestLog>(info.requestLog);

    const std::filesystem::path executable =
        options.package.empty() ? std::filesystem::path(VNMINI_SAMPLE_PACKAGE) : options.package;
    // Empty when no exit code is asked for.
    const std::string exitMark =
        options.packageExitCode ? samplepackage::PackageExitCodeMark(*options.packageExitCode) : std::string();
    // The main package carries collision block "a" only under packageCollision, while the twin
    // always carries "b". With the switch on, both have one MD5 and size but different SHA-256.
    const auto package = std::make_shared<PackageContent>(
        executable, options.packageSize, exitMark, options.packageCollision ? CollisionBlock("a") : std::string());
    const auto twin = std::make_shared<PackageContent>(executable, options.packageSize, exitMark, CollisionBlock("b"));
    package->WriteTo(info.packagePath);

    // The certificate names the host names, a wildcard under vnmini.localhost, localhost, and
    // every source address as an IP, so it covers each source URL.
    const auto certificate = SelfSignedCertificate::Make(
        {std::string(hostnames::kUpdate), std::string(hostnames::kUpdate2), std::string(hostnames::kDownload),
         std::string(hostnames::kCdn), "*.vnmini.localhost", "localhost"},
        [&] {
            std::vector<std::string> addresses;
            for (const auto& address : sourceAddresses) {
                addresses.push_back(address.to_string());
            }
            return addresses;
        }());
    // Only the certificate goes to disk; the private key stays in memory in the TLS context.
    WriteText(info.certificate, certificate.certificatePem);
    tls.use_certificate_chain(asio::buffer(certificate.certificatePem));
    tls.use_private_key(asio::buffer(certificate.privateKeyPem), asio::ssl::context::pem);

    // Built before the source map, which takes the ports this server reports.
    sourceServer = std::make_unique<SourceServer>(io, sourceAddresses, options.httpPort, options.httpsPort, tls);
    // The map gets the main address apart from the mirror addresses, which are every address after
    // the first.
    sourceMap = std::make_unique<SourceMap>(
        mainAddress, std::vector<asio::ip::address_v4>(sourceAddresses.begin() + 1, sourceAddresses.end()),
        sourceServer->HttpPort(), sourceServer->HttpsPort());
    info.address = mainAddress.to_string();
    for (std::size_t i = 1; i < sourceAddresses.size(); ++i) {
        info.mirrors.push_back(sourceAddresses[i].to_string());
    }
    info.httpPort = sourceServer->HttpPort();
    info.httpsPort = sourceServer->HttpsPort();
    for (const auto& name : SourceMap::Names(options.mirrors)) {
        info.sourceUrls[name] = sourceMap->BaseUrl(name);
    }
    info.hosts = {
        {"update", std::string(hostnames::kUpdate)},     {"update2", std::string(hostnames::kUpdate2)},
        {"download", std::string(hostnames::kDownload)}, {"cdn", std::string(hostnames::kCdn)},
        {"log", std::string(hostnames::kLog)},           {"carrier_probe", std::string(hostnames::kCarrierProbe)}};
    // The configuration URLs, in order: update over HTTPS, update, then update2.
    info.configUrls = {info.sourceUrls["update-https"] + kConfigPath, info.sourceUrls["update"] + kConfigPath,
                       info.sourceUrls["update2"] + kConfigPath};
    info.packageUrl = info.sourceUrls["download"] + kPackagePath;
    info.packageSslUrl = info.sourceUrls["download-https"] + kPackagePath;
    info.packageSize = package->Size();
    info.packageMd5 = package->Md5();
    info.packageSha256 = package->Sha256();
    info.packageExitCode = options.packageExitCode;
    // The list is hashed from the main package, not from the twin.
    const auto blockList = std::make_shared<TextContent>(BlockListOf(*package));
    // Beside the configuration: the list is fetched like it, before the package.
    info.blockListUrl = info.sourceUrls["update"] + kBlockListPath;
    info.blockListSha256 = [&] {
        Sha256 sha256;
        sha256.Update(blockList->Text());
        return sha256.HexDigest();
    }();
    info.version = options.version;
    info.cdnHost = std::string(hostnames::kCdn);
    info.cdnMinSpeed = options.cdnMinSpeed;

    InstallConfig config;
    config.Set("Url", info.packageUrl);
    // Falls back to the package URL when there is no "mirror1" URL.
    config.Set("murl",
               info.sourceUrls["mirror1"].empty() ? info.packageUrl : info.sourceUrls["mirror1"] + kPackagePath);
    config.Set("Size", std::to_string(info.packageSize));
    config.Set("Md5", info.packageMd5);
    config.Set("Sha256", info.packageSha256);
    config.Set("BlockList", info.blockListUrl);
    config.Set("BlockListSha256", info.blockListSha256);
    config.Set("Version", info.version);
    config.Set("ThirdCDNHost", info.cdnHost);
    config.Set("ThirdCDNMinSpeed", std::to_string(info.cdnMinSpeed));
    // SSLUrl is left empty when sslUrl is off.
    config.Set("SSLUrl", options.sslUrl ? info.packageSslUrl : "");
    // Overrides are applied last, after every generated key has been set.
    config.Apply(options.configOverrides);
    // info.configText keeps the honest answer; attack answers come from the same SignedConfig on
    // each request.
    const auto answers = std::make_shared<const SignedConfig>(config.Text(), options.sign, options.serial);
    info.configText = answers->Honest();
    info.configSigned = options.sign;
    info.configSerial = options.serial;

    // The serving context holds references to the switches, rate budget, request log and source
    // map. Each resource pairs default content, a content type and an optional selector that picks
    // the content under a source's faults.
    serving = std::make_unique<ServingContext>(ServingContext{switches, rateBudget, *requestLog, *sourceMap, {}});
    serving->headTimeout = std::chrono::milliseconds(options.headTimeoutMs);
    const auto configText = std::make_shared<TextContent>(info.configText);
    // Under a config attack, the selector swaps in that attack's answer; ConfigAnswer::Under then
    // applies the config_* switches on top.
    serving->resources[kConfigPath] = {configText, "text/plain", [configText, answers](const SourceFaults& faults) {
                                           const auto answer =
                                               faults.configAttack.empty()
                                                   ? configText
                                                   : std::make_shared<TextContent>(answers->Under(faults.configAttack));
                                           return ConfigAnswer::Under(answer, faults);
                                       }};
    serving->resources[kPackagePath] = {package, "application/octet-stream",
                                        [package, twin](const SourceFaults& faults) -> std::shared_ptr<const Content> {
                                            const std::shared_ptr<const Content> served =
                                                faults.packageTwin ? std::shared_ptr<const Content>(twin) : package;
                                            if (faults.lie) {
                                                return std::make_shared<LyingContent>(served, *faults.lie);
                                            }
                                            return served;
                                        }};
    // The block list has no selector.
    serving->resources[kBlockListPath] = {blockList, "text/plain", nullptr};

    // Built on the same io_context as the sources, with the table made from the options.
    dnsServer = std::make_unique<DnsServer>(io, dnsAddress, options.dnsPort, MakeDnsTable(options, mainAddress),
                                            switches, *requestLog);
    info.dnsAddress = dnsAddress.to_string();
    info.dnsPort = dnsServer->Port();
    info.carrierProbeHost = std::string(hostnames::kCarrierProbe);
    info.carrierAnswer = options.carrierAnswer;

    // The log collector binds to the main address, but its URL names the log host rather than the
    // address.
    logCollector = std::make_unique<LogCollector>(info.address, options.logPort, info.logDirectory, *requestLog);
    info.logPort = logCollector->Port();
    info.logUrl = "http://" + std::string(hostnames::kLog) + ":" + std::to_string(info.logPort) + LogCollector::kPath;
    controlServer = std::make_unique<ControlServer>(info.address, options.controlPort, switches);
    // The control URL uses the address directly rather than a host name.
    info.controlUrl = "http://" + info.address + ":" + std::to_string(controlServer->Port()) + ControlServer::kPath;

    // Last, once nothing can throw any more: a constructor that throws runs no Stop(), and
    // threads still running would end the process.
    sourceServer->Start(*serving);
    dnsServer->Start();
    for (int i = 0; i < kIoThreads; ++i) {
        ioThreads.emplace_back([this] { io.run(); });
    }
}

void Deployment::Running::Stop()
{
    // The control server goes first, so no switch change arrives during shutdown; then the log
    // collector, which runs on its own thread.
    controlServer.reset();
    logCollector.reset();
    // Stopping io and joining its threads before resetting the DNS and source servers means no
    // handler runs on a destroyed server.
    io.stop();
    for (auto& thread : ioThreads) {
        thread.join();
    }
    // Cleared so that a second Stop() joins nothing and only resets null pointers.
    ioThreads.clear();
    dnsServer.reset();
    sourceServer.reset();
}

// info_ is declared before running_, so it already exists when Running fills it.
Deployment::Deployment(const DeploymentOptions& options) : running_(std::make_unique<Running>(options, info_)) {}

Deployment::~Deployment() = default;

const DeploymentInfo& Deployment::Info() const
{
    return info_;
}

void Deployment::Stop()
{
    // Destroying Running runs its Stop(); Info() still answers afterwards from info_.
    running_.reset();
}

void Deployment::SetFaults(const std::string& source, const SourceFaults& faults)
{
    // After Stop() the switches are gone, so the call does nothing.
    if (running_) {
        running_->switches.SetFaults(source, faults);
    }
}

void Deployment::SetDnsSwitches(const DnsSwitches& switches)
{
    if (running_) {
        running_->switches.SetDns(switches);
    }
}

}  // namespace deployment
