/*
 * Tests how switches shape the configuration text an update source answers at its configuration
 * path. A switch can set a literal answer, set its encoding with or without a byte order mark, or
 * set a size that cuts the text or pads it with fixed padding lines. Each case also checks that
 * the other sources and the package stay unchanged. Further tests cover the control endpoint with
 * accepted and refused bodies, and show that configuration overrides given as program arguments
 * reach the generated text verbatim.
 */
#include "CurlFetch.h"
#include "DeploymentTest.h"

#include "deployment/DeploymentOptions.h"
#include "deployment/JsonText.h"

#include <httplib.h>

namespace toolstests {
namespace {

using ConfigAnswerTest = DeploymentTest;

constexpr const char* kConfigPath = "/tvminiinstall.txt";

// Concatenates copies of text until it reaches bytes, then cuts to exactly that many, so the last
// copy may be partial: Repeated("ab", 5) is "ababa", and zero bytes gives an empty string.
std::string Repeated(const std::string& text, std::size_t bytes)
{
    std::string repeated;
    while (repeated.size() < bytes) {
        repeated += text;
    }
    return repeated.substr(0, bytes);
}

// Writes each UTF-16 unit low byte first, so the unit 0x4E2D becomes 0x2D then 0x4E; no byte order
// mark is added here.
std::string Utf16Le(std::u16string_view text)
{
    std::string bytes;
    for (const char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

// Builds one padding line: a 9-character prefix, 53 dots and CRLF, 64 bytes in all, or 128 once
// widened to UTF-16.
std::string PaddingLine()
{
    return "; padding" + std::string(53, '.') + "\r\n";
}

// A hostile update server on demand: the switched source answers exactly the bytes asked for,
// every other source keeps the generated configuration, and the package is left alone.
TEST_F(ConfigAnswerTest, SwitchesShapeTheAnswerOfTheirSourceOnly)
{
    const std::string generated = deployment.Info().configText;
    const std::string padding = PaddingLine();
    struct Case {
        const char* switches;
        std::string body;
    };
    // With config_size, the text is followed by whole padding lines and a cut last one, or is
    // itself cut when it is larger. In the last case, the 3-byte BOM plus the 9 bytes of [Install]
    // leave 80 - 12 = 68 bytes of padding.
    const Case cases[] = {
        {R"({"config_answer": "[Install]\r\nUrl=file:///etc/passwd\r\n"})", "[Install]\r\nUrl=file:///etc/passwd\r\n"},
        {R"({"config_answer": ""})", ""},
        {R"({"config_encoding": "utf8"})", generated},
        {R"({"config_encoding": "utf8-bom"})", "\xEF\xBB\xBF" + generated},
        {R"({"config_answer": "[Install]\r\nVersion=\u00e9\u4e2d\r\n", "config_encoding": "utf16le-bom"})",
         "\xFF\xFE" + Utf16Le(u"[Install]\r\nVersion=\u00e9\u4e2d\r\n")},
        {R"({"config_size": 1000})", generated + Repeated(padding, 1000 - generated.size())},
        {R"({"config_size": 10})", generated.substr(0, 10)},
        {R"({"config_answer": "[Install]", "config_encoding": "utf8-bom", "config_size": 80})",
         "\xEF\xBB\xBF[Install]" + Repeated(padding, 80 - 12)},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.switches);
        deployment.SetSwitch("update", testCase.switches);
        const auto shaped = Fetch({.url = SourceUrl("update", kConfigPath)});
        EXPECT_EQ(shaped.status, 200);
        EXPECT_TRUE(shaped.body == testCase.body) << shaped.body.size() << " bytes: " << shaped.body;
        // The neighbouring source must keep the generated text, and the package on the switched
        // source must stay byte for byte the same.
        EXPECT_EQ(Fetch({.url = SourceUrl("update2", kConfigPath)}).body, generated);
        EXPECT_TRUE(Fetch({.url = SourceUrl("update"), .range = "0-999"}).body == package.substr(0, 1000));
    }
}

// An answer far beyond any sane size is announced and served without the deployment making it
// in memory: its last bytes are padding lines like the first.
TEST_F(ConfigAnswerTest, AHugeAnswerIsPaddingStreamedToTheAskedSize)
{
    // 200 MiB, the same 209715200 that the switch gives as config_size.
    constexpr std::uint64_t kSize = 200ULL << 20;
    deployment.SetSwitch("update-https", R"({"config_size": 209715200, "config_encoding": "utf16le-bom"})");
    const auto url = SourceUrl("update-https", kConfigPath);

    const auto head = Fetch({.url = url, .headOnly = true});
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.headers.at("content-length"), std::to_string(kSize));
    // Only the last 128 bytes are asked for, so the test never holds the whole answer either.
    const auto tail = Fetch({.url = url, .range = std::to_string(kSize - 128) + "-"});
    EXPECT_EQ(tail.status, 206);
    const std::string line = PaddingLine();
    const std::string utf16Line = Utf16Le(std::u16string(line.begin(), line.end()));
    // The answer is a 2-byte BOM plus two bytes for each byte of the generated text, each byte
    // counted here as one UTF-16 unit.
    const auto answerBytes = 2 + 2 * deployment.Info().configText.size();
    // Padding starts right after the answer, so the tail's first byte falls this many bytes into a
    // 128-byte widened line; the expected tail is padding from that offset on.
    const auto inLine = (kSize - 128 - answerBytes) % utf16Line.size();
    EXPECT_TRUE(tail.body == Repeated(utf16Line, inLine + 128).substr(inLine));
}

// The fixture's helper reaches each of the installer's configuration URLs.
TEST_F(ConfigAnswerTest, EachUpdateSourceServesTheAnswerTheFixtureGives)
{
    // Pairs urls[i] with kUpdateSources[i], so both must list the sources in the same order.
    const auto& urls = deployment.Info().configUrls;
    for (std::size_t i = 0; i < urls.size(); ++i) {
        const std::string source = testsupport::LocalDeployment::kUpdateSources[i];
        deployment.SetConfigAnswer(source, "[Install]\r\nVersion=" + source + "\r\n", deployment::ConfigEncoding::Utf8Bom);
        EXPECT_EQ(Fetch({.url = urls[i]}).body, "\xEF\xBB\xBF[Install]\r\nVersion=" + source + "\r\n");
    }
}

TEST_F(ConfigAnswerTest, ControlEndpointSetsTheAnswerAndRefusesAnUnknownEncoding)
{
    const auto control = deployment.Info().controlUrl;
    httplib::Client client("127.0.0.1", std::stoi(control.substr(control.rfind(':') + 1)));

    const auto set = client.Post(
        "/__control", R"({"sources": {"update2": {"config_answer": "x=1", "config_encoding": "utf8-bom"}}})",
        "application/json");
    ASSERT_TRUE(set);
    EXPECT_EQ(set->status, 200);
    const auto state = deployment::ParseJson(set->body);
    ASSERT_TRUE(state);
    EXPECT_EQ((*state)["sources"]["update2"]["config_answer"].asString(), "x=1");
    EXPECT_EQ((*state)["sources"]["update2"]["config_encoding"].asString(), "utf8-bom");
    EXPECT_EQ(Fetch({.url = SourceUrl("update2", kConfigPath)}).body, "\xEF\xBB\xBFx=1");

    // An unknown encoding, a negative size and a non-string answer are each refused with 400, and
    // the answer set above stays in force after them.
    for (const char* wrong : {R"({"sources": {"update2": {"config_encoding": "latin1"}}})",
                              R"({"sources": {"update2": {"config_size": -1}}})",
                              R"({"sources": {"update2": {"config_answer": 7}}})"}) {
        SCOPED_TRACE(wrong);
        const auto refused = client.Post("/__control", wrong, "application/json");
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, 400);
    }
    EXPECT_EQ(Fetch({.url = SourceUrl("update2", kConfigPath)}).body, "\xEF\xBB\xBFx=1");
}

// Every value of the generated configuration can be any string, paths and schemes included.
TEST(ConfigOptionTest, VersionAndUrlTakeAnyString)
{
    // Overrides replace keys of the generated configuration or, when null, drop them; the fault
    // gives the update source a BOM.
    const auto options = deployment::DeploymentOptions::FromArguments(
        {R"(--config={"Version": "\\..\\..\\..\\victim", "Url": "file:///etc/passwd", "SSLUrl": null})",
         R"(--faults={"update": {"config_encoding": "utf8-bom"}})"});
    auto testOptions = testsupport::LocalDeployment::TestOptions();
    testOptions.configOverrides = options.configOverrides;
    testOptions.faults = options.faults;
    testsupport::LocalDeployment deployment;
    deployment.Start(testOptions);

    // configUrls[2] answers the unshaped text, while configUrls[1], reached by the update fault,
    // must differ only by the leading BOM.
    const auto answer = Fetch({.url = deployment.Info().configUrls[2]}).body;
    EXPECT_NE(answer.find("\r\nVersion=\\..\\..\\..\\victim\r\n"), std::string::npos) << answer;
    EXPECT_NE(answer.find("\r\nUrl=file:///etc/passwd\r\n"), std::string::npos) << answer;
    EXPECT_EQ(answer.find("SSLUrl"), std::string::npos) << answer;
    EXPECT_EQ(answer, deployment.Info().configText);
    EXPECT_EQ(Fetch({.url = deployment.Info().configUrls[1]}).body, "\xEF\xBB\xBF" + answer);
}

}  // namespace
}  // namespace toolstests
