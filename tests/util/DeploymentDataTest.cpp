/*
 * Checks the deployment data that the program keeps in one shared instance. It covers the
 * compiled-in server and name-server defaults, and a settings file whose [Deployment] section
 * replaces only the values it names. DeploymentData::Current() is process-wide state, so TearDown
 * puts both defaults back after each test; without that, overrides applied here would carry into
 * later tests in the same run.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/PathMapping.h"
#include "support/TestHome.h"
#include "util/DeploymentData.h"

namespace {

class DeploymentDataTest : public ::testing::Test {
protected:
    // Both halves are reset because ApplyOverrides changes servers and name servers alike.
    void TearDown() override
    {
        DeploymentData::Current().SetNameServers(DeploymentData::DefaultNameServers());
        DeploymentData::Current().SetServers(DeploymentData::DefaultServers());
    }
};

TEST_F(DeploymentDataTest, CompiledInServersNeverLeaveTheMachine)
{
    const ServerSettings servers = DeploymentData::DefaultServers();
    // The defaults must hold exactly three config URLs. The first must use https, and every one
    // must name a .localhost host and end in the same file name, so nothing compiled in reaches
    // beyond this machine.
    ASSERT_EQ(servers.configUrls.size(), 3u);
    EXPECT_EQ(servers.configUrls[0].rfind(L"https://", 0), 0u);
    for (const std::wstring& url : servers.configUrls) {
        EXPECT_NE(url.find(L".localhost:"), std::wstring::npos) << url;
        EXPECT_TRUE(url.ends_with(L"/tvminiinstall.txt")) << url;
    }
    EXPECT_TRUE(servers.logUploadUrl.ends_with(L".localhost:8080/api/vn/data/rece_download_data"));
    // The carrier table's shape: five codes, every list led by the same two primaries.
    ASSERT_EQ(servers.carrierTable.size(), 5u);
    const std::wstring primaries = servers.carrierTable.at(L"3.3.3.3");
    for (const auto& [code, list] : servers.carrierTable) {
        // rfind with start position 0 is a starts-with test: it returns 0 only when the list
        // begins with the primaries.
        EXPECT_EQ(list.rfind(primaries, 0), 0u) << code;
    }
    EXPECT_EQ(servers.defaultSpareAddresses, servers.carrierTable.at(L"4.4.4.4"));
    EXPECT_EQ(servers.carrierTable.at(L"9.9.9.9").rfind(servers.carrierTable.at(L"4.4.4.4") + L";", 0), 0u);
    for (const std::string& resolver : DeploymentData::DefaultNameServers().publicResolvers) {
        // Every default public resolver must be a loopback address beginning with 127.
        EXPECT_EQ(resolver.rfind("127.", 0), 0u) << resolver;
    }
}

TEST_F(DeploymentDataTest, TheSettingsFileReplacesOnlyWhatItNames)
{
    const auto file = testsupport::TestRoot() / "c" / "vnminiinstall.ini";
    // The file also has an unrelated [Debug] section and CRLF line ends, and LogUrl= is given with
    // an empty value. The checks below show that an empty entry keeps the default instead of
    // clearing it.
    std::ofstream(file) << "[Debug]\r\nLog=1\r\n[Deployment]\r\n"
                           "ConfigUrls=http://a.localhost:1/x;http://b.localhost:2/x;http://c.localhost:3/x\r\n"
                           "Carrier4=127.0.0.9;127.0.0.10\r\nResolvers=127.0.0.1;127.0.0.2\r\nDnsPort=5353\r\n"
                           "ProbeHost=probe.localhost\r\nLogUrl=\r\n";
    DeploymentData& data = DeploymentData::Current();
    // The host-side path is mapped to the program's system path form before the file is read.
    data.ApplyOverrides(platform::ToSystemPath(file.string()));

    EXPECT_EQ(data.Servers().configUrls,
              (std::vector<std::wstring>{L"http://a.localhost:1/x", L"http://b.localhost:2/x", L"http://c.localhost:3/x"}));
    EXPECT_EQ(data.Servers().carrierTable.at(L"4.4.4.4"), L"127.0.0.9;127.0.0.10");
    EXPECT_EQ(data.Servers().carrierTable.at(L"3.3.3.3"), DeploymentData::DefaultServers().carrierTable.at(L"3.3.3.3"));
    EXPECT_EQ(data.Servers().logUploadUrl, DeploymentData::DefaultServers().logUploadUrl);
    EXPECT_EQ(data.NameServers().publicResolvers, (std::vector<std::string>{"127.0.0.1", "127.0.0.2"}));
    EXPECT_EQ(data.NameServers().port, 5353);
    EXPECT_EQ(data.NameServers().carrierProbeHost, "probe.localhost");
    // carrierNameServers is not named in the file, so it keeps the default.
    EXPECT_EQ(data.NameServers().carrierNameServers, DeploymentData::DefaultNameServers().carrierNameServers);

    // A missing file changes nothing: the port set from the earlier file is still 5353.
    data.ApplyOverrides(L"C:\\missing.ini");
    EXPECT_EQ(data.NameServers().port, 5353);
}

}  // namespace
