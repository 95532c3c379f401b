/*
 * Posts multipart reports to the local deployment's log collector. Only a lowercase hex MD5 of
 * kKey followed by the data is accepted. Each accepted report is stored as one file and every post
 * is logged.
 */
#include "DeploymentTest.h"

#include "deployment/Md5.h"

#include <httplib.h>

#include <algorithm>

namespace toolstests {
namespace {

using LogCollectorTest = DeploymentTest;

constexpr const char* kKey = "Bq7mLx2RtW9cNv4K";

std::string Upper(std::string text)
{
    for (auto& c : text) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

TEST_F(LogCollectorTest, KeepsSignedReportsAndRefusesEverythingElse)
{
    const std::string data = "[\n   {\n      \"id\" : 0,\n      \"os\" : \"Linux x64\"\n   }\n]\n";
    // The signature covers kKey placed in front of the data; a later case signs the data alone and
    // must be refused.
    const auto goodSign = deployment::Md5::Hex(kKey + data);
    struct Case {
        const char* what;
        httplib::MultipartFormDataItems fields;
        int status;
    };
    // Two good posts bracket three refused ones, so a refusal must not stop later good reports
    // being kept. The expected totals are 2 reports, with 3 of the 5 logged requests answered 403.
    const Case cases[] = {
        {"good", {{"sign", goodSign, "", ""}, {"data", data, "", ""}}, 200},
        {"signature over the data alone", {{"sign", deployment::Md5::Hex(data), "", ""}, {"data", data, "", ""}}, 403},
        {"upper-case signature", {{"sign", Upper(goodSign), "", ""}, {"data", data, "", ""}}, 403},
        {"no data field", {{"sign", goodSign, "", ""}}, 403},
        {"second good", {{"sign", goodSign, "", ""}, {"data", data, "", ""}}, 200},
    };
    const auto& info = deployment.Info();
    httplib::Client client("127.0.0.1", info.logPort);
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        const auto answer = client.Post("/api/vn/data/rece_download_data", testCase.fields);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, testCase.status);
    }

    const auto reports = deployment.Reports();
    ASSERT_EQ(reports.size(), 2u);
    // Reports come oldest first, so index 0 is the first good post, stored byte for byte.
    EXPECT_EQ(testsupport::ReadFileBytes(reports[0]), data);
    EXPECT_EQ(info.logUrl,
              "http://log.vnmini.localhost:" + std::to_string(info.logPort) + "/api/vn/data/rece_download_data");
    // Waits for all five log lines, because a line may be written just after the client has seen
    // its response.
    const auto requests = deployment.AwaitRequests("log", 5);
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                            [](const Json::Value& request) { return request["status"].asInt() == 403; }),
              3);
}

}  // namespace
}  // namespace toolstests
