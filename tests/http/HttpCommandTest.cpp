/*
 * Tests CHttpCommand against a local deployment, using a real command transport and main-thread
 * dispatcher; every completion callback is appended to one static list. Each test starts the
 * deployment and issues Get or Post. It then pumps messages until a completion is recorded, and
 * often keeps pumping idle to show no second completion follows. Deployment switches such as
 * drop_after and stall_after make chosen sources fail, and the deployment's request log of http
 * and dns lines is used to check which sources were hit and in what order. SkipRetryDelays is
 * passed to every PumpUntil loop, so retry waits are skipped by advancing the tick count instead
 * of waiting.
 */
#include "http/HttpCommand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "HttpTestSupport.h"
#include "deployment/LogCollector.h"
#include "deployment/Md5.h"
#include "http/HttpMgr.h"
#include "http/HttpTransports.h"
#include "http/ResultPair.h"
#include "platform/CurrentThread.h"
#include "platform/TickCount.h"
#include "thread/MainThreadDispatcher.h"
#include "tools/InstallerSettings.h"
#include "tools/LocalDeployment.h"
#include "support/MessagePump.h"
#include "util/DeploymentData.h"
#include "text/StringUtils.h"

namespace {

using namespace std::chrono_literals;

// One recorded completion: the user pointer, body, result type and code exactly as the command
// passed them.
struct CompletionCall {
    void* userData;
    std::string response;
    std::int32_t type;
    std::int32_t code;
};

std::vector<CompletionCall>& CompletionCalls()
{
    // Function-local static shared by all tests; SetUp clears it, and looping tests clear it again
    // before each case so counts cover one Get only.
    static std::vector<CompletionCall> calls;
    return calls;
}

// Has the completion-callback signature given to Get and Post; recording every call rather than a
// flag lets tests assert there was exactly one.
void RecordCompletion(void* userData, const std::string& response, std::int32_t type, std::int32_t code)
{
    CompletionCalls().push_back({userData, response, type, code});
}

std::wstring Wide(const std::string& text)
{
    return Utf8ToWide(text);
}

// One field of the lines of one kind ("http" or "dns"), in log order.
std::vector<std::string> LogField(const std::vector<Json::Value>& log, const char* kind, const char* field)
{
    std::vector<std::string> values;
    for (const auto& line : log) {
        if (line["kind"].asString() == kind) {
            values.push_back(line[field].asString());
        }
    }
    return values;
}

std::vector<std::string> HttpSources(const std::vector<Json::Value>& log)
{
    return LogField(log, "http", "source");
}

std::vector<std::string> DnsNames(const std::vector<Json::Value>& log)
{
    return LogField(log, "dns", "name");
}

// A real command transport and dispatcher on this thread, and name lookups pointed at the
// local deployment's DNS server. Retry delays are skipped by advancing the frozen tick count.
class HttpCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Cleared before the transport starts so completions left over from an earlier test cannot
        // satisfy PumpUntilCompleted.
        CompletionCalls().clear();
        InitMainThreadDispatcher();
        InitCommandTransport();
    }

    void TearDown() override
    {
        // The command is destroyed first, while its transport and dispatcher are still up.
        command.reset();
        ShutdownCommandTransport();
        ShutdownMainThreadDispatcher();
        // Undoes PointInstallerAt and any FreezeTickCount from the test, since several tests
        // freeze the clock.
        testsupport::RestoreInstallerDefaults();
        platform::UseRealTickCount();
    }

    void StartDeployment(deployment::DeploymentOptions options = testsupport::LocalDeployment::TestOptions())
    {
        // The command is created only after the installer settings point at this deployment;
        // before StartDeployment, command is null.
        deployment.Start(options);
        testsupport::PointInstallerAt(deployment.Info());
        command = std::make_unique<CHttpCommand>();
    }

    std::wstring SourceUrl(const std::string& source, const std::string& path) const
    {
        // at() throws std::out_of_range for a source name the deployment does not have.
        return Wide(deployment.Info().sourceUrls.at(source) + path);
    }

    // What CheckRetries would see after the retry delay, without waiting for it.
    static void SkipRetryDelays()
    {
        CHttpMgr* mgr = CommandHttpMgr();
        const auto& requests = mgr->Requests();
        // A retry is pending only when a request is both retry-waiting and not started; a running
        // attempt must not have its clock moved.
        const bool delayed = std::any_of(requests.begin(), requests.end(), [](const CHttpBase* request) {
            return request->IsRetryWaiting() && !request->IsStarted();
        });
        if (delayed) {
            // One tick past the delay; HttpMgrTest shows a retry does not start at exactly its
            // delay, only one tick later.
            platform::AdvanceTickCount(CHttpBase::kRetryDelayMs + 1);
        }
        mgr->CheckRetries();
    }

    static bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 60s)
    {
        // Returns false if done is still false after the timeout (60 s by default).
        return testsupport::PumpMessagesUntil(done, timeout, SkipRetryDelays);
    }

    static bool PumpUntilCompleted() { return PumpUntil([] { return !CompletionCalls().empty(); }); }

    // Keeps the loop and the retries going a while to show that nothing else happens.
    static void PumpIdle() { PumpUntil([] { return false; }, 1500ms); }

    testsupport::LocalDeployment deployment;
    // Null until StartDeployment; reset in TearDown.
    std::unique_ptr<CHttpCommand> command;
};

TEST_F(HttpCommandTest, GetOfAnAnsweringUrlCompletesOnceWithTheBody)
{
    StartDeployment();
    int userValue = 0;

    // configUrls[1] answers normally. The second Get, made while the first still runs, returns
    // false and does not replace it: update2 never sees a request.
    ASSERT_TRUE(command->Get(Wide(deployment.Info().configUrls[1]), &userValue, RecordCompletion));
    EXPECT_FALSE(command->Get(Wide(deployment.Info().configUrls[2]), &userValue, RecordCompletion));
    ASSERT_TRUE(PumpUntilCompleted());
    PumpIdle();

    // After idle pumping, still one completion carrying the caller's pointer, the deployment's
    // config text, kResultOk and code 0.
    ASSERT_EQ(CompletionCalls().size(), 1u);
    EXPECT_EQ(CompletionCalls()[0].userData, &userValue);
    EXPECT_EQ(CompletionCalls()[0].response, deployment.Info().configText);
    EXPECT_EQ(CompletionCalls()[0].type, kResultOk);
    EXPECT_EQ(CompletionCalls()[0].code, 0);
    EXPECT_EQ(deployment.AwaitRequests("update", 1).size(), 1u);
    EXPECT_TRUE(deployment.Requests("update2").empty());
}

// Every URL and every resolved address fails with a curl error (the body is cut after the
// headers), except possibly the last address.
class HttpCommandFallbackTest : public HttpCommandTest {
protected:
    void StartFallbackDeployment(bool lastAddressAnswers)
    {
        auto options = testsupport::LocalDeployment::TestOptions();
        // The https host resolves to two loopback addresses; the deployment serves them as
        // mirror1-https and mirror2-https.
        options.dnsTable["update.vnmini.localhost"] = {"127.0.0.2", "127.0.0.3"};
        StartDeployment(options);
        for (const char* source : {"update-https", "update2", "mirror1-https", "mirror2-https"}) {
            if (lastAddressAnswers && std::string(source) == "mirror2-https") {
                continue;
            }
            // drop_after 0 cuts each answer right after its headers, which the command sees as a
            // curl error.
            deployment.SetSwitch(source, R"({"drop_after": 0})");
        }
        // The backup first: the https URL is still tried before it.
        ASSERT_TRUE(command->AddUrl(Wide(deployment.Info().configUrls[2])));
        // configUrls[0] is the https URL; the user pointer is null here.
        ASSERT_TRUE(command->Get(Wide(deployment.Info().configUrls[0]), nullptr, RecordCompletion));
    }
};

TEST_F(HttpCommandFallbackTest, TriesEveryUrlThenEachResolvedAddressTwiceThenFailsOnce)
{
    StartFallbackDeployment(false);
    ASSERT_TRUE(PumpUntilCompleted());
    PumpIdle();

    ASSERT_EQ(CompletionCalls().size(), 1u);
    EXPECT_EQ(CompletionCalls()[0].type, kResultCurl);
    EXPECT_NE(CompletionCalls()[0].code, 0);
    EXPECT_TRUE(CompletionCalls()[0].response.empty());

    // Nine requests: the https URL twice, the added backup URL three times, then one lookup of the
    // https host and each of its two addresses twice.
    const std::vector<std::string> expected = {"update-https",  "update-https",  "update2",
                                               "update2",       "update2",       "mirror1-https",
                                               "mirror1-https", "mirror2-https", "mirror2-https"};
    // Log lines can land after the completion, so the test waits for all nine before comparing.
    ASSERT_TRUE(deployment.WaitForRequestLog([&](const auto& log) { return HttpSources(log).size() >= expected.size(); }));
    const auto log = deployment.RequestLog();
    EXPECT_EQ(HttpSources(log), expected);
    EXPECT_EQ(DnsNames(log), std::vector<std::string>{"update.vnmini.localhost"});
    for (const auto& line : deployment.Requests("mirror2-https")) {
        // Requests to the resolved addresses still carry the original host name.
        EXPECT_EQ(line["host"].asString().rfind("update.vnmini.localhost", 0), 0u) << line.toStyledString();
    }
    const auto dnsLine = std::find_if(log.begin(), log.end(), [](const auto& line) { return line["kind"] == "dns"; });
    const auto firstMirror =
        std::find_if(log.begin(), log.end(), [](const auto& line) { return line["source"] == "mirror1-https"; });
    ASSERT_NE(dnsLine, log.end());
    EXPECT_EQ((*dnsLine)["answers"].asInt(), 2);
    // The lookup is logged with its two answers before the first request to an address.
    EXPECT_LT(dnsLine - log.begin(), firstMirror - log.begin());
}

TEST_F(HttpCommandFallbackTest, EndsWithTheBodyOfTheFirstAddressThatAnswers)
{
    StartFallbackDeployment(true);
    ASSERT_TRUE(PumpUntilCompleted());
    PumpIdle();

    ASSERT_EQ(CompletionCalls().size(), 1u);
    EXPECT_EQ(CompletionCalls()[0].type, kResultOk);
    EXPECT_EQ(CompletionCalls()[0].response, deployment.Info().configText);
    // 2 https + 3 backup + 2 first address + 1 answer from the second address = 8 requests, with
    // mirror2-https hit once.
    ASSERT_TRUE(deployment.WaitForRequestLog([](const auto& log) { return HttpSources(log).size() >= 8; }));
    const auto sources = HttpSources(deployment.RequestLog());
    EXPECT_EQ(std::count(sources.begin(), sources.end(), "mirror2-https"), 1);
    EXPECT_EQ(sources.size(), 8u);
}

TEST_F(HttpCommandFallbackTest, ANewGetAfterTheAddressesIsNotSentToTheLastAddress)
{
    StartFallbackDeployment(false);
    ASSERT_TRUE(PumpUntilCompleted());
    // update2 answers again; the earlier failed run sent it 3 requests.
    deployment.SetSwitch("update2", "{}");
    CompletionCalls().clear();

    ASSERT_TRUE(command->Get(Wide(deployment.Info().configUrls[2]), nullptr, RecordCompletion));
    ASSERT_TRUE(PumpUntilCompleted());

    EXPECT_EQ(CompletionCalls()[0].type, kResultOk);
    EXPECT_EQ(CompletionCalls()[0].response, deployment.Info().configText);
    // 3 earlier plus this one makes 4, showing the new Get went to update2 and not to the address
    // the earlier run ended on.
    EXPECT_EQ(deployment.AwaitRequests("update2", 4).size(), 4u);
}

TEST_F(HttpCommandTest, HttpErrorIsNotRetriedButLeadsToTheNameLookupAndEachAddressOnce)
{
    StartDeployment();
    // The deployment answers a missing path with 404.
    ASSERT_TRUE(command->Get(SourceUrl("update2", "/missing.txt"), nullptr, RecordCompletion));
    ASSERT_TRUE(PumpUntilCompleted());
    PumpIdle();

    ASSERT_EQ(CompletionCalls().size(), 1u);
    // The completion keeps the 404 as kResultHttp with an empty body, and the URL itself is sent
    // once only.
    EXPECT_EQ(CompletionCalls()[0].type, kResultHttp);
    EXPECT_EQ(CompletionCalls()[0].code, 404);
    EXPECT_TRUE(CompletionCalls()[0].response.empty());
    // The server answers the name with its main address, where the same host is served again.
    const auto requests = deployment.AwaitRequests("update2", 2);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1]["server"].asString().rfind("127.0.0.1:", 0), 0u);
    // Exactly one lookup, of the update2 host, followed by one request to the address it returned.
    EXPECT_EQ(DnsNames(deployment.RequestLog()), std::vector<std::string>{"update2.vnmini.localhost"});
}

// Another URL in the query does not change the port the resolved addresses are tried on.
TEST_F(HttpCommandTest, AddressesAreTriedOnThePortOfTheUrl)
{
    StartDeployment();
    ASSERT_TRUE(command->Get(SourceUrl("update2", "/missing.txt?from=http://x"), nullptr, RecordCompletion));
    ASSERT_TRUE(PumpUntilCompleted());

    EXPECT_EQ(CompletionCalls()[0].type, kResultHttp);
    EXPECT_EQ(CompletionCalls()[0].code, 404);
    const auto requests = deployment.AwaitRequests("update2", 2);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1]["server"].asString(), "127.0.0.1:" + std::to_string(deployment.Info().httpPort));
}

// A host given as an address is never looked up; nor is "a" (from "a@127.0.0.1"), too short for
// a lookup, which must then end the command instead of leaving it waiting.
TEST_F(HttpCommandTest, WithoutALookupTheOnlyUrlIsTriedThreeTimesThenFails)
{
    StartDeployment();
    // Every answer from the download source is cut after its headers, so each attempt fails with a
    // curl error.
    deployment.SetSwitch("download", R"({"drop_after": 0})");
    for (const std::wstring authority : {L"127.0.0.1", L"a@127.0.0.1"}) {
        SCOPED_TRACE(WideToUtf8(authority));
        CompletionCalls().clear();
        // Requests accumulate across both cases, so the expected count is taken relative to this
        // snapshot.
        const std::size_t earlierRequests = deployment.Requests("download").size();
        const auto url =
            L"http://" + authority + L":" + std::to_wstring(deployment.Info().httpPort) + L"/tvminiinstall.txt";

        ASSERT_TRUE(command->Get(url, nullptr, RecordCompletion));
        ASSERT_TRUE(PumpUntilCompleted());
        PumpIdle();

        ASSERT_EQ(CompletionCalls().size(), 1u);
        EXPECT_EQ(CompletionCalls()[0].type, kResultCurl);
        EXPECT_FALSE(CommandHttpMgr()->Contains(command.get()));
        // Three attempts per case and no lookup at all, and the command is no longer listed in the
        // manager once it has failed.
        EXPECT_EQ(deployment.AwaitRequests("download", earlierRequests + 3).size(), earlierRequests + 3);
        EXPECT_TRUE(DnsNames(deployment.RequestLog()).empty());
    }
}

TEST_F(HttpCommandTest, IdleTimeoutAfterTwentySecondsRetriesAndFinallyFails)
{
    StartDeployment();
    deployment.SetSwitch("download", R"({"stall_after": 0})");
    // A frozen clock makes the idle timer advance only by AdvanceTickCount.
    platform::FreezeTickCount(platform::GetTickCount64());
    const auto url = L"http://127.0.0.1:" + std::to_wstring(deployment.Info().httpPort) + L"/tvminiinstall.txt";
    ASSERT_TRUE(command->Get(url, nullptr, RecordCompletion));

    for (int attempt = 1; attempt <= 3; ++attempt) {
        // Waits until the attempt is running and has recorded activity, so the idle timer has a
        // start point.
        ASSERT_TRUE(PumpUntil([&] { return command->Attempts() == attempt && command->LastActive().has_value(); }))
            << "attempt " << attempt;
        // Exactly kIdleTimeoutMs idle does not time out; the attempt stays started.
        platform::AdvanceTickCount(CHttpCommand::kIdleTimeoutMs);
        CommandHttpMgr()->CheckTimeouts();
        EXPECT_TRUE(command->IsStarted());
        EXPECT_FALSE(command->IsRetryWaiting());
        // One tick more ends the attempt; before the third it waits for a retry.
        platform::AdvanceTickCount(1);
        CommandHttpMgr()->CheckTimeouts();
        EXPECT_FALSE(command->IsStarted());
        if (attempt < 3) {
            EXPECT_TRUE(command->IsRetryWaiting());
            // A Get made while the command waits for its retry is refused and leaves the pending
            // one in place.
            EXPECT_FALSE(command->Get(Wide(deployment.Info().configUrls[1]), nullptr, RecordCompletion));
        }
    }
    ASSERT_TRUE(PumpUntilCompleted());
    PumpIdle();

    ASSERT_EQ(CompletionCalls().size(), 1u);
    // The third timeout completes once with kResultUser/kUserIdleTimeout and resets the attempt
    // count to 0.
    EXPECT_EQ(CompletionCalls()[0].type, kResultUser);
    EXPECT_EQ(CompletionCalls()[0].code, kUserIdleTimeout);
    EXPECT_EQ(command->Attempts(), 0);
    // Clears the stall on the download source.
    deployment.SetSwitch("download", "{}");
}

TEST_F(HttpCommandTest, MultipartPostKeepsItsFieldsWhenMovingToTheBackupUrl)
{
    StartDeployment();
    const std::string data = R"([{"event": "download", "id": 0}])";
    // sign is the hex MD5 of the collector's signing key followed by the exact data string.
    command->AddFormField("sign", deployment::Md5::Hex(std::string(deployment::LogCollector::kSigningKey) + data));
    command->AddFormField("data", data);
    // The download host does not serve the path: 404, then the log server.
    ASSERT_TRUE(command->AddUrl(SourceUrl("download", deployment::LogCollector::kPath)));

    // Post takes no user pointer, so the completion must report null.
    ASSERT_TRUE(command->Post(std::string(), Wide(deployment.Info().logUrl), RecordCompletion));
    ASSERT_TRUE(PumpUntilCompleted());
    PumpIdle();

    ASSERT_EQ(CompletionCalls().size(), 1u);
    EXPECT_EQ(CompletionCalls()[0].type, kResultOk) << CompletionCalls()[0].code;
    EXPECT_EQ(CompletionCalls()[0].userData, nullptr);
    EXPECT_NE(CompletionCalls()[0].response.find("\"code\""), std::string::npos);
    // The download source was tried and the log server accepted the report; its stored bytes equal
    // data, so the fields survived the move between URLs.
    EXPECT_FALSE(deployment.Requests("download").empty());
    const auto reports = deployment.Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(testsupport::ReadFileBytes(reports[0]), data);
}

// Reset while the lookup still waits for its answer, and after the answer was posted but before
// it ran: either way nothing completes, and the next Get runs as if no lookup had been made.
TEST_F(HttpCommandTest, ResetDuringTheLookupLeavesNothingBehind)
{
    StartDeployment();
    // A frozen clock keeps an unanswered lookup waiting until it is stopped.
    platform::FreezeTickCount(platform::GetTickCount64());
    // Case false resets while the lookup waits; case true resets after its answer was posted but
    // before it ran.
    for (const bool answered : {false, true}) {
        SCOPED_TRACE(answered ? "answer posted" : "lookup running");
        CompletionCalls().clear();
        // A silent DNS server never answers, so the lookup stays pending.
        deployment.SetDnsSwitch(R"({"mode": "silent"})");
        const std::size_t updateRequests = deployment.Requests("update2").size();

        ASSERT_TRUE(command->Get(SourceUrl("update2", "/missing.txt"), nullptr, RecordCompletion));
        ASSERT_TRUE(PumpUntil([&] { return command->IsAwaitingLookup(); }));
        if (answered) {
            // Past the client's wait for the silent server: the lookup posts its answer, and nothing
            // runs it before the reset. A fast real answer could not be held back like this, since
            // the dispatcher may run it in the same wake-up that started the lookup.
            platform::AdvanceTickCount(5000);
            // Real sleep, giving the lookup thread time to post its answer while nothing pumps
            // messages.
            platform::Sleep(300);
        }
        const auto before = std::chrono::steady_clock::now();
        command->Reset();
        // Reset must not block on the pending lookup.
        EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
        EXPECT_FALSE(command->IsStarted());
        EXPECT_FALSE(CommandHttpMgr()->Contains(command.get()));

        // The DNS server is still silent, so this Get can succeed only if it runs without a
        // lookup.
        ASSERT_TRUE(command->Get(Wide(deployment.Info().configUrls[2]), nullptr, RecordCompletion));
        ASSERT_TRUE(PumpUntilCompleted());
        PumpIdle();
        ASSERT_EQ(CompletionCalls().size(), 1u);
        EXPECT_EQ(CompletionCalls()[0].type, kResultOk);
        // +2 for update2: the 404 for /missing.txt and this Get; no pinned address is left
        // afterwards.
        EXPECT_EQ(deployment.AwaitRequests("update2", updateRequests + 2).size(), updateRequests + 2);
        EXPECT_TRUE(command->PinnedAddresses().empty());
    }
}

// The deployment's certificate names its own hosts only; checked against another name it fails.
TEST_F(HttpCommandTest, AFailedCertificateCheckIsLoggedAndTheFallbackGoesOn)
{
    StartDeployment();
    httptests::LogCapture log;
    const auto url = L"https://elsewhere.localhost:" + std::to_wstring(deployment.Info().httpsPort) + L"/tvminiinstall.txt";
    // Host checking is turned on for this command, so the name mismatch fails the handshake.
    command->SetVerifyHost(true);
    ASSERT_TRUE(command->Get(url, nullptr, RecordCompletion));
    ASSERT_TRUE(PumpUntilCompleted());

    ASSERT_EQ(CompletionCalls().size(), 1u);
    EXPECT_EQ(CompletionCalls()[0].type, kResultCurl);
    EXPECT_EQ(CompletionCalls()[0].code, CURLE_PEER_FAILED_VERIFICATION);
    // One logged verification failure per attempt of the URL, at least three.
    EXPECT_GE(log.Count(L"ssl 验证失败:" + url), 3u);
    // The failure still leads to the lookup of the host name, as for other curl errors.
    EXPECT_EQ(DnsNames(deployment.RequestLog()), std::vector<std::string>{"elsewhere.localhost"});
}

// A command listed at shutdown, running or waiting for its retry, ends there with its completion
// and runs again on the restarted transport, as new commands do.
TEST_F(HttpCommandTest, ATransportStartedAgainRunsCommandsAndEndsThoseListedAtShutdown)
{
    StartDeployment();
    const auto url = Wide(deployment.Info().configUrls[2]);
    struct Case {
        const char* switches;
        std::function<bool()> reached;
    };
    const Case cases[] = {
        {R"({"stall_after": 0})", [this] { return command->IsStarted() && command->LastActive().has_value(); }},
        {R"({"drop_after": 0})", [this] { return command->IsRetryWaiting() && !command->IsStarted(); }},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.switches);
        CompletionCalls().clear();
        deployment.SetSwitch("update2", testCase.switches);
        ASSERT_TRUE(command->Get(url, nullptr, RecordCompletion));
        // Pumps without SkipRetryDelays so the retry-waiting case stays waiting.
        ASSERT_TRUE(testsupport::PumpMessagesUntil(testCase.reached));

        ShutdownCommandTransport();
        InitCommandTransport();
        // The command listed at shutdown completes with kResultUser/kUserTransportStopped and is
        // not left started.
        ASSERT_TRUE(PumpUntilCompleted());
        EXPECT_EQ(CompletionCalls()[0].type, kResultUser);
        EXPECT_EQ(CompletionCalls()[0].code, kUserTransportStopped);
        EXPECT_FALSE(command->IsStarted());

        deployment.SetSwitch("update2", "{}");
        CompletionCalls().clear();
        // The same command object runs again on the restarted transport.
        ASSERT_TRUE(command->Get(url, nullptr, RecordCompletion));
        ASSERT_TRUE(PumpUntilCompleted());
        PumpIdle();
        ASSERT_EQ(CompletionCalls().size(), 1u);
        EXPECT_EQ(CompletionCalls()[0].type, kResultOk);
        EXPECT_EQ(CompletionCalls()[0].response, deployment.Info().configText);
    }

    CompletionCalls().clear();
    // A command created after the restart also completes normally.
    CHttpCommand fresh;
    ASSERT_TRUE(fresh.Get(url, nullptr, RecordCompletion));
    ASSERT_TRUE(PumpUntilCompleted());
    EXPECT_EQ(CompletionCalls()[0].type, kResultOk);
}

TEST_F(HttpCommandTest, RefusesWithoutUrlOrTransport)
{
    StartDeployment();
    // "ab" is refused as a URL; after the transport is shut down, a valid URL is refused too.
    EXPECT_FALSE(command->Get(L"ab", nullptr, RecordCompletion));
    ShutdownCommandTransport();
    EXPECT_FALSE(command->Get(Wide(deployment.Info().configUrls[1]), nullptr, RecordCompletion));
}

}  // namespace
