/*
 * Tests starting and stopping the local deployment. Start must refuse non-loopback addresses and
 * taken ports. Stop must cut a stalled download and free its ports, and must finish a log report
 * that is mid-upload when it begins. Run as a standalone program, the deployment must print one
 * JSON line and exit cleanly on SIGTERM.
 */
#include "CurlFetch.h"
#include "DeploymentTest.h"

#include "deployment/JsonText.h"
#include "deployment/LogCollector.h"
#include "deployment/Md5.h"
#include "support/TestHome.h"

#include <asio/connect.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>
#include <curl/curl.h>

#include <cstdlib>
#include <future>
#include <thread>

namespace toolstests {
namespace {

using namespace std::chrono_literals;

// Wraps a path in single quotes for the shell script below.
std::string Quoted(const std::filesystem::path& path)
{
    return "'" + path.string() + "'";
}

TEST(DeploymentLifecycleTest, RefusesToBindOutsideLoopback)
{
    // The first pair puts HTTP on a non-loopback address, the second puts DNS on the wildcard
    // address; either must make Start throw.
    for (const auto& [address, dnsAddress] : {std::pair{"10.0.0.1", "127.0.0.1"}, std::pair{"127.0.0.1", "0.0.0.0"}}) {
        auto options = testsupport::LocalDeployment::TestOptions();
        options.address = address;
        options.dnsAddress = dnsAddress;
        testsupport::LocalDeployment deployment;
        EXPECT_THROW(deployment.Start(options), std::runtime_error) << address << " " << dnsAddress;
    }
}

// A port already taken is an error to report, whichever server wanted it.
TEST(DeploymentLifecycleTest, RefusesToStartWhenAPortIsTaken)
{
    asio::io_context io;
    // Port 0 lets the system pick a free port, which this acceptor keeps taken for the whole loop.
    asio::ip::tcp::acceptor taken(io, asio::ip::tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), 0));
    const auto port = taken.local_endpoint().port();
    // A pointer to member picks which option gets the taken port, so one loop covers both the log
    // and the control server.
    for (const auto server : {&deployment::DeploymentOptions::logPort, &deployment::DeploymentOptions::controlPort}) {
        auto options = testsupport::LocalDeployment::TestOptions();
        options.*server = port;
        testsupport::LocalDeployment deployment;
        EXPECT_THROW(deployment.Start(options), std::runtime_error);
    }
}

TEST(DeploymentLifecycleTest, StopCutsAStalledResponseAndFreesThePorts)
{
    testsupport::LocalDeployment deployment;
    deployment.Start();
    // stall_after 0 holds the download before its first body byte, as the logged byte count of 0
    // later confirms.
    deployment.SetSwitch("download", R"({"stall_after": 0})");
    const auto& info = deployment.Info();
    auto transfer = std::async(std::launch::async, [&] { return Fetch({.url = info.packageUrl}); });
    // Waits until the request log holds any entry at all, then gives the stall a moment to set in.
    ASSERT_TRUE(deployment.WaitForRequestLog([](const auto&) { return true; }));
    std::this_thread::sleep_for(100ms);

    // Copied before Stop, because the checks after it still need these values.
    const auto ports = info.httpPort;
    const auto requestLog = info.requestLog;
    deployment.Stop();
    EXPECT_NE(transfer.get().curlCode, CURLE_OK);
    const auto lines = testsupport::ReadJsonLines(requestLog);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["result"].asString(), "stopped");
    EXPECT_EQ(lines[0]["bytes"].asUInt64(), 0u);

    // Starting again on the same HTTP ports succeeds only if Stop released them.
    auto again = testsupport::LocalDeployment::TestOptions();
    again.httpPort = ports;
    testsupport::LocalDeployment restarted;
    EXPECT_NO_THROW(restarted.Start(again));
}

// A report still arriving when the deployment stops is received whole and kept with the others:
// every server's handlers have ended before anything they use goes.
TEST(DeploymentLifecycleTest, StopWaitsForAReportStillArrivingAndKeepsIt)
{
    testsupport::LocalDeployment deployment;
    deployment.Start();
    const auto logDirectory = deployment.Info().logDirectory;
    const asio::ip::tcp::endpoint logServer(asio::ip::make_address_v4("127.0.0.1"), deployment.Info().logPort);

    const std::string data = R"([{"id":0}])";
    // A multipart report whose sign field is the MD5 hex digest of the signing key joined with the
    // data.
    const std::string body = "--part\r\nContent-Disposition: form-data; name=\"sign\"\r\n\r\n" +
                             deployment::Md5::Hex(deployment::LogCollector::kSigningKey + data) +
                             "\r\n--part\r\nContent-Disposition: form-data; name=\"data\"\r\n\r\n" + data +
                             "\r\n--part--\r\n";
    const std::string head = std::string("POST ") + deployment::LogCollector::kPath +
                             " HTTP/1.1\r\nHost: log.vnmini.localhost\r\nConnection: close\r\n"
                             "Content-Type: multipart/form-data; boundary=part\r\nContent-Length: " +
                             std::to_string(body.size()) + "\r\n\r\n";
    asio::io_context io;
    asio::ip::tcp::socket client(io);
    client.connect(logServer);
    // Only half the body goes out, so the report is still arriving when Stop starts.
    asio::write(client, asio::buffer(head + body.substr(0, body.size() / 2)));

    auto stopping = std::async(std::launch::async, [&] { deployment.Stop(); });
    // The log server no longer accepts once its stop has begun; the report is still unfinished.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    // Polls until a fresh connection is refused, the sign that the stop has begun, and gives up
    // after 30 seconds.
    for (;;) {
        asio::ip::tcp::socket probe(io);
        std::error_code refused;
        probe.connect(logServer, refused);
        if (refused || std::chrono::steady_clock::now() > deadline) {
            break;
        }
        std::this_thread::sleep_for(1ms);
    }
    // The rest of the body is sent after the stop began. Reading until the server closes collects
    // the whole answer, and the end-of-stream error that ends the read is expected.
    asio::write(client, asio::buffer(body.substr(body.size() / 2)));
    std::string answer;
    std::error_code end;
    asio::read(client, asio::dynamic_buffer(answer), end);
    stopping.get();

    EXPECT_TRUE(answer.starts_with("HTTP/1.1 200")) << answer;
    // The first stored report must hold exactly the data part.
    const auto report = logDirectory / "report-1.json";
    EXPECT_EQ(testsupport::ReadFileBytes(report), data);
}

// The program prints one JSON line once it serves and stops cleanly on SIGTERM.
TEST(DeploymentLifecycleTest, ProgramPrintsWhatItServesAndStopsOnSigterm)
{
    const auto directory = testsupport::TestRoot() / "program";
    std::filesystem::create_directories(directory);
    const auto out = directory / "out.json";
    const auto err = directory / "err.txt";
    const auto status = directory / "status.txt";
    // Port 0 everywhere lets the system choose, and the printed JSON line tells the script which
    // HTTP port it got.
    const std::string options =
        " --http_port=0 --https_port=0 --log_port=0 --control_port=0 --dns_port=0 --package_size=4000000";
    // The script starts the program in the background and waits up to 60 seconds for its output.
    // It then reads the HTTP port with sed, makes one download, sends SIGTERM and records the exit
    // status.
    const std::vector<std::string> lines = {
        Quoted(VNMINI_DEPLOYMENT_PROGRAM) + options + " --work_dir=" + Quoted(directory / "work") + " >" +
            Quoted(out) + " 2>" + Quoted(err) + " &",
        "pid=$!",
        "for i in $(seq 600); do [ -s " + Quoted(out) + " ] && break; sleep 0.1; done",
        R"(port=$(sed 's/.*"http_port":\([0-9]*\).*/\1/' )" + Quoted(out) + ")",
        "curl -s -o /dev/null http://127.0.0.1:$port/tvinstaller.exe",
        "kill -TERM $pid",
        "wait $pid",
        "echo $? >" + Quoted(status),
    };
    std::string script;
    for (const auto& line : lines) {
        script += line + "\n";
    }
    ASSERT_EQ(std::system(script.c_str()), 0);

    EXPECT_EQ(testsupport::ReadFileBytes(status), "0\n");
    EXPECT_NE(testsupport::ReadFileBytes(err).find("stopped"), std::string::npos);
    const auto printed = testsupport::ReadFileBytes(out);
    // Exactly one newline, so the program printed a single JSON line.
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1);
    const auto ready = deployment::ParseJson(printed);
    ASSERT_TRUE(ready);
    EXPECT_EQ((*ready)["package"]["size"].asUInt64(), 4000000u);
    EXPECT_EQ((*ready)["config_urls"].size(), 3u);
    EXPECT_EQ((*ready)["mirrors"][0].asString(), "127.0.0.2");
    // The script's one download is the only logged request, and it completed.
    const auto requests = testsupport::ReadJsonLines((*ready)["request_log"].asString());
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["result"].asString(), "complete");
}

}  // namespace
}  // namespace toolstests
