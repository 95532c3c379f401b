/*
 * Exercises the process-wide DownloadLog against a local deployment's log server. Events and task
 * reports become JSON records, stamped with product, version and machine fields, and each upload
 * posts them as one report. SetUp brings up the main-thread dispatcher and command transport,
 * starts the deployment and calls Init; TearDown undoes these in reverse order. Uploads run
 * asynchronously, so the tests pump messages until IsUploading turns false before reading the
 * reports the server kept. Events added while an upload is running are held and sent together with
 * the next upload.
 */
#include "engine/DownloadLog.h"

#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>

#include <chrono>
#include <memory>
#include <regex>
#include <string>

#include "core/ProtoValue.h"
#include "engine/TaskLog.h"
#include "http/HttpTransports.h"
#include "support/MessagePump.h"
#include "text/StringUtils.h"
#include "thread/MainThreadDispatcher.h"
#include "thread/RefPtr.h"
#include "tools/LocalDeployment.h"

namespace {

using namespace std::chrono_literals;

// Parses with default reader settings. A parse failure is reported as a test failure and yields a
// null Value.
Json::Value ParseJson(const std::string& text)
{
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value, nullptr)) << text;
    return value;
}

// A minimal event with a name and a fixed size of 5 MiB (5242880 bytes).
ProtoValue Event(const wchar_t* fileName)
{
    ProtoValue event;
    event[L"file_name"] = fileName;
    event[L"size"] = 5242880;
    return event;
}

// The deployment's log server, the command transport and the main-thread dispatcher, with the
// download log pointed at the log server.
class DownloadLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The dispatcher and transport are set up before the log's Init and torn down after its
        // Uninit.
        InitMainThreadDispatcher();
        InitCommandTransport();
        deployment.Start();
        // The first argument becomes each record's product_id and the third its version, as the
        // first test checks.
        log()->Init(L"mini_downloader|id:7", Utf8ToWide(deployment.Info().logUrl), L"1.0.2|mini_downloader");
    }

    void TearDown() override
    {
        log()->Uninit();
        ShutdownCommandTransport();
        ShutdownMainThreadDispatcher();
    }

    // Every test uses this single instance, so each SetUp and TearDown pair Init with Uninit.
    static DownloadLog* log() { return DownloadLog::GetInstance(); }

    static void AwaitUploadDone()
    {
        // Fails the test if the upload is still running after 30 seconds of pumped messages.
        ASSERT_TRUE(testsupport::PumpMessagesUntil([] { return !log()->IsUploading(); }, 30s));
    }

    // The records of the accepted report `index`, after checking that they went out as the
    // styled text of the array (the server only keeps reports whose "sign" matches).
    Json::Value ReportRecords(std::size_t index) const
    {
        const auto reports = deployment.Reports();
        EXPECT_GT(reports.size(), index);
        // EXPECT_GT has already flagged an out-of-range index; returning an empty Value keeps the
        // indexing below from running.
        if (reports.size() <= index) {
            return {};
        }
        const std::string data = testsupport::ReadFileBytes(reports[index]);
        const Json::Value records = ParseJson(data);
        EXPECT_TRUE(records.isArray());
        // Compares the raw body with jsoncpp's styled rendering of the parsed array, so any other
        // formatting or extra bytes fail the check.
        EXPECT_EQ(data, records.toStyledString());
        return records;
    }

    testsupport::LocalDeployment deployment;
};

TEST_F(DownloadLogTest, FirstEventIsSentSignedAndStampedWithTheMachine)
{
    ProtoValue event = Event(L"tvinstaller.exe");
    // The event sets its own os and id, but the record replaces both: id comes out as 0, and os as
    // the machine's string.
    event[L"os"] = L"the event's own";
    event[L"id"] = 9;
    log()->AddEvent(event);
    // The first event starts an upload at once, with no batching delay.
    EXPECT_TRUE(log()->IsUploading());
    AwaitUploadDone();

    const Json::Value records = ReportRecords(0);
    ASSERT_EQ(records.size(), 1u);
    const Json::Value& record = records[0];
    EXPECT_EQ(record["file_name"].asString(), "tvinstaller.exe");
    EXPECT_EQ(record["size"].asInt64(), 5242880);
    EXPECT_EQ(record["upload_platform"].asString(), "PC");
    EXPECT_EQ(record["product_id"].asString(), "mini_downloader|id:7");
    EXPECT_EQ(record["version"].asString(), "1.0.2|mini_downloader");
    EXPECT_TRUE(record["id"].isInt());
    EXPECT_EQ(record["id"].asInt(), 0);
    EXPECT_NE(record["os"].asString(), "the event's own");
    EXPECT_TRUE(record["os"].asString().ends_with(" x64") || record["os"].asString().ends_with(" x32"));
    EXPECT_TRUE(record.isMember("mac"));
    EXPECT_TRUE(record.isMember("login_ip"));
    // ftime must have the form YYYY-MM-DD hh:mm:ss.
    EXPECT_TRUE(std::regex_match(record["ftime"].asString(), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")));
}

TEST_F(DownloadLogTest, EventsArrivingDuringAnUploadGoWithTheNextOne)
{
    log()->AddEvent(Event(L"first"));
    // The first event's upload is still running, so the next three are queued rather than sent.
    ASSERT_TRUE(log()->IsUploading());
    for (const wchar_t* name : {L"second", L"third", L"fourth"}) {
        log()->AddEvent(Event(name));
    }
    AwaitUploadDone();
    // Extra pumping shows that no second upload starts by itself after the first ends; the queued
    // events wait for the next AddEvent.
    testsupport::PumpMessagesFor(300ms);
    EXPECT_EQ(deployment.Reports().size(), 1u);

    log()->AddEvent(Event(L"fifth"));
    AwaitUploadDone();
    const Json::Value first = ReportRecords(0);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0]["file_name"].asString(), "first");
    const Json::Value second = ReportRecords(1);
    // The three queued events and the new one go out together, in the order they arrived.
    ASSERT_EQ(second.size(), 4u);
    const char* expected[] = {"second", "third", "fourth", "fifth"};
    for (Json::ArrayIndex i = 0; i < 4; ++i) {
        EXPECT_EQ(second[i]["file_name"].asString(), expected[i]);
    }
}

// A task whose final file was already there builds its report but sends nothing.
TEST_F(DownloadLogTest, TaskReportIsSentUnlessItsTaskAskedNotTo)
{
    // The no-upload task goes first; anything it sent would be the single report counted below.
    for (const bool upload : {false, true}) {
        CRefPtr<TaskLog> taskLog(new TaskLog);
        taskLog->Report()[L"file_name"] = upload ? L"downloaded.exe" : L"already-there.exe";
        // These statistics are fixed numbers; the avg_speed checked below, 2621440, equals 5242880
        // * 1000 / 2000.
        taskLog->SetStatisticsSource([] { return TaskLog::Statistics{5242880, 5242880, 2000, 1, false}; });
        taskLog->RecordStart(L"http://download.vnmini.localhost/tvinstaller.exe");
        taskLog->RecordCompleted(0);
        if (!upload) {
            taskLog->SetNoUpload();
        }
        taskLog->SetFinished();
        ASSERT_TRUE(taskLog->BuildAndHandOver());
        // An upload starts only for the task that did not call SetNoUpload.
        EXPECT_EQ(log()->IsUploading(), upload);
    }
    AwaitUploadDone();
    testsupport::PumpMessagesFor(300ms);

    ASSERT_EQ(deployment.Reports().size(), 1u);
    const Json::Value records = ReportRecords(0);
    ASSERT_EQ(records.size(), 1u);
    const Json::Value& report = records[0];
    EXPECT_EQ(report["file_name"].asString(), "downloaded.exe");
    EXPECT_EQ(report["avg_speed"].asInt64(), 2621440);
    // The report's log has three sections; the middle one holds the two recorded lines, the start
    // and the completion.
    ASSERT_EQ(report["log"].size(), 3u);
    EXPECT_TRUE(report["log"][0].isMember("下载源速度分析"));
    ASSERT_EQ(report["log"][1]["下载日志"].size(), 2u);
    EXPECT_NE(report["log"][1]["下载日志"][1].asString().find("[任务状态] 下载完成 code:0"), std::string::npos);
    EXPECT_TRUE(report["log"][2].isMember("网络分析"));
}

TEST_F(DownloadLogTest, NothingIsSentOnceUninitialised)
{
    // TearDown calls Uninit again, so a second Uninit must not fail.
    log()->Uninit();
    log()->AddEvent(Event(L"tvinstaller.exe"));
    EXPECT_FALSE(log()->IsUploading());
    // Upload() itself refuses as well, and no request reaches the log server.
    EXPECT_FALSE(log()->Upload());
    testsupport::PumpMessagesFor(300ms);
    EXPECT_TRUE(deployment.Requests("log").empty());
}

}  // namespace
