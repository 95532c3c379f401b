/*
 * Tests how the local deployment serves the package and its configuration: byte ranges and ranges
 * past the end, HEAD answers, the INI answer of every configuration URL, mirrors told apart by
 * address, 404 for unknown hosts and paths, and keep-alive. Each test checks what curl or httplib
 * receives against the fixture's package and, where it matters, the per-source request log. A
 * separate test opens raw asio sockets against its own deployment with a short head timeout.
 */
#include "CurlFetch.h"
#include "DeploymentTest.h"

#include "deployment/Md5.h"

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>
#include <asio/write.hpp>
#include <httplib.h>

#include <array>
#include <chrono>
#include <functional>
#include <sstream>

namespace toolstests {
namespace {

using namespace std::chrono_literals;

// Splits the text into lines and keeps each key=value pair, splitting at the first '='. A value
// may therefore contain '=', and "SSLUrl=" gives an empty value. Lines without '=', such as
// "[Install]", are skipped, and a repeated key keeps its last value.
std::map<std::string, std::string> ParseIni(const std::string& text)
{
    std::map<std::string, std::string> values;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // Strips the CR of CRLF lines, since getline removes only the LF.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const auto equals = line.find('=');
        if (equals != std::string::npos) {
            values[line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    return values;
}

using SourceServingTest = DeploymentTest;

TEST_F(SourceServingTest, ServesSingleRangesAndRefusesRangesPastTheEnd)
{
    const auto size = package.size();
    struct Case {
        std::string range;
        long status;
        std::uint64_t first;
        std::uint64_t length;
    };
    // "1000-" followed by size + 5000 is cut at the last byte, giving length size - 1000. size -
    // 10 followed by "-" is an open-ended suffix of 10 bytes. An empty range means a plain GET,
    // which answers 200 with the whole package.
    const Case cases[] = {
        {"0-99", 206, 0, 100},
        {"400000-1310719", 206, 400000, 910720},
        {"12345-12345", 206, 12345, 1},
        {std::to_string(size - 10) + "-", 206, size - 10, 10},
        {"1000-" + std::to_string(size + 5000), 206, 1000, size - 1000},
        {"", 200, 0, size},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.range);
        const auto result = Fetch({.url = SourceUrl("download"), .range = testCase.range});
        ASSERT_EQ(result.curlCode, 0);
        EXPECT_EQ(result.status, testCase.status);
        EXPECT_EQ(result.headers.at("content-length"), std::to_string(testCase.length));
        EXPECT_TRUE(result.body == package.substr(testCase.first, testCase.length));
        if (testCase.status == 206) {
            EXPECT_EQ(result.headers.at("content-range"), "bytes " + std::to_string(testCase.first) + "-" +
                                                              std::to_string(testCase.first + testCase.length - 1) +
                                                              "/" + std::to_string(size));
        }
    }

    const auto pastEnd = Fetch({.url = SourceUrl("download"), .range = std::to_string(size) + "-"});
    EXPECT_EQ(pastEnd.status, 416);
    EXPECT_EQ(pastEnd.headers.at("content-range"), "bytes */" + std::to_string(size));
}

// A body after a HEAD answer would be read as the next response of the connection.
TEST_F(SourceServingTest, HeadAnswersCarryTheLengthButNoBody)
{
    // The 503 on cdn yields an error HEAD on the same connection. The Host header picks which
    // source answers.
    deployment.SetSwitch("cdn", R"({"status": 503})");
    httplib::Client client("127.0.0.1", deployment.Info().httpPort);
    client.set_keep_alive(true);

    const auto head = client.Head("/tvinstaller.exe", {{"Host", "download.vnmini.localhost"}});
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    EXPECT_EQ(head->get_header_value("Content-Length"), std::to_string(package.size()));
    const auto failingHead = client.Head("/tvinstaller.exe", {{"Host", "cdn.vnmini.localhost"}});
    ASSERT_TRUE(failingHead);
    EXPECT_EQ(failingHead->status, 503);
    const auto get =
        client.Get("/tvinstaller.exe", {{"Host", "download.vnmini.localhost"}, {"Range", "bytes=0-9"}});
    ASSERT_TRUE(get);
    EXPECT_EQ(get->status, 206);
    EXPECT_EQ(get->body, package.substr(0, 10));

    // The cdn HEAD is logged under cdn, so download sees two requests. The HEAD logs 0 bytes, and
    // both share one client address, so the connection survived the HEAD and the GET was read as
    // its own request.
    const auto requests = deployment.AwaitRequests("download", 2);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0]["bytes"].asUInt64(), 0u);
    EXPECT_EQ(requests[0]["client"], requests[1]["client"]);
}

TEST_F(SourceServingTest, EveryConfigurationUrlAnswersTheInstallSectionOfThePackage)
{
    const auto& info = deployment.Info();
    // Three configuration URLs; the request-log checks below expect one request each on
    // "update-https", "update" and "update2".
    ASSERT_EQ(info.configUrls.size(), 3u);
    for (const auto& url : info.configUrls) {
        SCOPED_TRACE(url);
        const auto result = Fetch({.url = url});
        ASSERT_EQ(result.curlCode, 0);
        ASSERT_EQ(result.status, 200);
        ASSERT_TRUE(result.body.starts_with("[Install]\r\n"));
        const auto values = ParseIni(result.body);
        EXPECT_EQ(values.at("Url"), info.packageUrl);
        EXPECT_EQ(values.at("Size"), std::to_string(package.size()));
        EXPECT_EQ(values.at("Md5"), deployment::Md5::Hex(package));
        EXPECT_EQ(values.at("Version"), info.version);
        EXPECT_EQ(values.at("ThirdCDNHost"), "cdn.vnmini.localhost");
        EXPECT_EQ(values.at("ThirdCDNMinSpeed"), "102400");
        EXPECT_EQ(values.at("SSLUrl"), "");
        EXPECT_TRUE(values.contains("murl"));
    }
    EXPECT_EQ(deployment.AwaitRequests("update-https", 1).size(), 1u);
    EXPECT_EQ(deployment.AwaitRequests("update", 1).size(), 1u);
    EXPECT_EQ(deployment.AwaitRequests("update2", 1).size(), 1u);

    // The whole package, fetched without a range, must match the MD5 the deployment reports.
    const auto whole = Fetch({.url = info.packageUrl});
    EXPECT_EQ(deployment::Md5::Hex(whole.body), info.packageMd5);
}

TEST_F(SourceServingTest, MirrorsShareTheDownloadPortAndAreToldApartByAddress)
{
    const auto& info = deployment.Info();
    ASSERT_EQ(info.mirrors, (std::vector<std::string>{"127.0.0.2", "127.0.0.3", "127.0.0.4"}));

    const auto pinned = Fetch({.url = info.packageUrl, .range = "0-999", .connectTo = "127.0.0.3"});
    EXPECT_EQ(pinned.status, 206);
    EXPECT_TRUE(pinned.body == package.substr(0, 1000));
    const auto pinnedTls = Fetch({.url = info.packageSslUrl, .range = "0-999", .connectTo = "127.0.0.2"});
    EXPECT_EQ(pinnedTls.status, 206);
    const auto cdn = Fetch({.url = SourceUrl("cdn"), .range = "0-9"});
    EXPECT_EQ(cdn.status, 206);

    const auto mirror = deployment.AwaitRequests("mirror2", 1);
    ASSERT_EQ(mirror.size(), 1u);
    EXPECT_EQ(mirror[0]["server"].asString(), "127.0.0.3:" + std::to_string(info.httpPort));
    EXPECT_EQ(mirror[0]["host"].asString(), "download.vnmini.localhost:" + std::to_string(info.httpPort));
    EXPECT_EQ(mirror[0]["range"].asString(), "bytes=0-999");
    EXPECT_EQ(mirror[0]["bytes"].asUInt64(), 1000u);
    EXPECT_EQ(deployment.AwaitRequests("mirror1-https", 1).size(), 1u);
    EXPECT_EQ(deployment.AwaitRequests("cdn", 1).size(), 1u);
    // Every request went to a mirror by address or to cdn by its host, so the download source saw
    // none.
    EXPECT_TRUE(deployment.Requests("download").empty());
}

TEST_F(SourceServingTest, UnknownHostsAndPathsAreNotFound)
{
    const auto port = std::to_string(deployment.Info().httpPort);
    // An unknown host on the right port is refused just like an unknown path on a known host.
    EXPECT_EQ(Fetch({.url = "http://elsewhere.vnmini.localhost:" + port + "/tvinstaller.exe"}).status, 404);
    EXPECT_EQ(Fetch({.url = SourceUrl("download", "/other.exe")}).status, 404);
}

TEST_F(SourceServingTest, KeepsTheConnectionAliveBetweenRequests)
{
    httplib::Client client("127.0.0.1", deployment.Info().httpPort);
    client.set_keep_alive(true);
    const httplib::Headers headers{{"Host", "download.vnmini.localhost"}, {"Range", "bytes=0-9"}};
    for (int i = 0; i < 3; ++i) {
        const auto result = client.Get("/tvinstaller.exe", headers);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 206);
        EXPECT_EQ(result->body, package.substr(0, 10));
    }
    const auto requests = deployment.AwaitRequests("download", 3);
    ASSERT_EQ(requests.size(), 3u);
    // The same "client" on the first and third request shows all three shared one connection.
    EXPECT_EQ(requests[0]["client"], requests[2]["client"]);
}

// A client that never finishes its request head, whether it sends nothing or a byte now and
// then, is dropped once the head's time is up, instead of holding its connection forever.
TEST(SourceHeadTimeOutTest, IdleAndTricklingClientsAreDropped)
{
    // A deployment of its own, because the head timeout must be set to 300 ms before Start.
    testsupport::LocalDeployment deployment;
    auto options = testsupport::LocalDeployment::TestOptions();
    options.headTimeoutMs = 300;
    deployment.Start(options);
    const asio::ip::tcp::endpoint server(asio::ip::make_address_v4("127.0.0.1"), deployment.Info().httpPort);

    asio::io_context io;
    asio::ip::tcp::socket idle(io);
    asio::ip::tcp::socket trickling(io);
    idle.connect(server);
    trickling.connect(server);
    std::array<char, 64> idleBuffer{};
    std::array<char, 64> tricklingBuffer{};
    bool idleDropped = false;
    bool tricklingDropped = false;
    // The server never answers these sockets, so a read that ends in EOF or a reset means the
    // server dropped the connection.
    idle.async_read_some(asio::buffer(idleBuffer), [&](const std::error_code& error, std::size_t) {
        idleDropped = error == asio::error::eof || error == asio::error::connection_reset;
    });
    trickling.async_read_some(asio::buffer(tricklingBuffer), [&](const std::error_code& error, std::size_t) {
        tricklingDropped = error == asio::error::eof || error == asio::error::connection_reset;
    });

    // The head is left unfinished: an open header value and no blank line.
    const std::string head = "GET /tvinstaller.exe HTTP/1.1\r\nHost: download.vnmini.localhost\r\nX-Slow: ";
    asio::write(trickling, asio::buffer(head));
    asio::steady_timer pace(io);
    // One byte every 50 ms, well inside 300 ms, so only a deadline on the whole head drops this
    // client, not one restarted by each byte.
    std::function<void()> trickle = [&] {
        pace.expires_after(50ms);
        pace.async_wait([&](const std::error_code& error) {
            // Stops on a cancelled timer or once the connection is gone, so the trickle ends and
            // io runs out of work.
            if (error || tricklingDropped) {
                return;
            }
            std::error_code ignored;
            // Errors are ignored, since the server may already have closed the socket.
            asio::write(trickling, asio::buffer("a", 1), ignored);
            trickle();
        });
    };
    trickle();
    // Far beyond the head's time, so a server that never drops them fails instead of hanging.
    io.run_for(10s);

    EXPECT_TRUE(idleDropped);
    EXPECT_TRUE(tricklingDropped);
}

}  // namespace
}  // namespace toolstests
