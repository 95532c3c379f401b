/*
 * Tests TaskLog, which keeps time-stamped, titled text records of one download task along with
 * per-source byte counts and times. It saves them under a "log" object of a ProtoValue record and
 * loads them back, so a resumed task continues the same account. From these it builds a report of
 * task statistics followed by three analyses: source speed, the records, and network diagnoses.
 * Tests that depend on elapsed time freeze the tick count through the platform helpers and switch
 * back to the real clock afterwards.
 */
#include "engine/TaskLog.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "core/ProtoValueSerializer.h"
#include "platform/TickCount.h"
#include "text/StringUtils.h"
#include "thread/RefPtr.h"

namespace {

// The message of a record, after checking its time stamp and title.
std::wstring MessageOf(const std::wstring& record, const std::wstring& title)
{
    // The pattern needs a bracketed date-and-time stamp, then a bracketed title. Group 1 captures
    // the title, and everything after the trailing space is returned as the message.
    static const std::wregex stamp(LR"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] \[([^\]]*)\] )");
    std::wsmatch match;
    EXPECT_TRUE(std::regex_search(record, match, stamp)) << WideToUtf8(record);
    EXPECT_EQ(match[1].str(), title);
    return match.suffix().str();
}

// Turns a ProtoValue array of strings into a vector, so report sections can be compared with plain
// string lists.
std::vector<std::wstring> Texts(const ProtoValue& array)
{
    std::vector<std::wstring> texts;
    for (const ProtoValue& element : array.elements()) {
        texts.push_back(element.string());
    }
    return texts;
}

TEST(TaskLogTest, RecordsCarryTimeTitleAndFormattedValues)
{
    CRefPtr<TaskLog> log(new TaskLog);
    log->RecordStart(L"http://download.vnmini.localhost/tvinstaller.exe");
    // Percent(2621440, 5242880) gives 50. Sizes are shown in units of 1024 with two decimals, so
    // 2621440 bytes prints as 2.50 MB and 1536 bytes per second as 1.50 KB/s.
    log->RecordPause(TaskLog::Percent(2621440, 5242880), 2621440, 1536);
    // Percent(1, 3) yields 33, so the percentage is truncated. 20480 and 51200 print as 20.00 and
    // 50.00 KB/s.
    log->RecordCdnForSlowSources(TaskLog::Percent(1, 3), 1048576, 20480, 51200, L"cdn.vnmini.localhost");
    log->RecordResolved(TaskLog::ResolvedKind::kRedirected, L"mirror1.vnmini.localhost", L"127.0.0.2");
    log->RecordRetry(L"127.0.0.3", 2, 5, 28);
    log->RecordCompleted(809);

    const auto& records = log->Records();
    ASSERT_EQ(records.size(), 6u);
    EXPECT_EQ(MessageOf(records[0], L"任务状态"), L"开始下载:http://download.vnmini.localhost/tvinstaller.exe");
    EXPECT_EQ(MessageOf(records[1], L"任务状态"), L"暂停下载,50%,已下载2.50 MB,下载速度为1.50 KB/秒");
    EXPECT_EQ(MessageOf(records[2], L"选取源"),
              L"任务进度33%,已下载1.00 MB,下载速度为20.00 KB/秒低于阈值50.00 KB/秒，切换为第三方cdn下载源：cdn.vnmini.localhost");
    EXPECT_EQ(MessageOf(records[3], L"源解析"), L"重定向源mirror1.vnmini.localhost解析ip为：127.0.0.2");
    EXPECT_EQ(MessageOf(records[4], L"源重试"), L"下载源127.0.0.3 第2次重试 et:5 ec:28");
    EXPECT_EQ(MessageOf(records[5], L"任务状态"), L"下载完成 code:809");
}

TEST(TaskLogTest, SourceTimeCountsFromTheFirstStartAndRestartsTheClock)
{
    platform::FreezeTickCount(1000000);
    TaskLog log;
    std::uint32_t neverStarted = 0;
    std::uint32_t started = platform::GetTickCount();
    platform::AdvanceTickCount(2500);
    log.AddSourceTime(L"127.0.0.2", started);
    // A start tick of zero counts as never started: the source still gets an entry, but with 0 ms.
    log.AddSourceTime(L"127.0.0.3", neverStarted);
    // An empty source name adds no entry, which is why only two times are saved.
    log.AddSourceTime(L"", started);
    EXPECT_EQ(started, platform::GetTickCount());
    platform::AdvanceTickCount(500);
    log.AddSourceTime(L"127.0.0.2", started);
    // The real clock is restored before the saved times are read, so later tests are unaffected.
    platform::UseRealTickCount();

    ProtoValue record;
    log.SaveTo(record);
    const ProtoValue& times = record.get(L"log").get(L"it");
    ASSERT_EQ(times.size(), 2u);
    EXPECT_EQ(times.get(L"127.0.0.2").integer(), 3000);
    EXPECT_EQ(times.get(L"127.0.0.3").integer(), 0);
}

// A cancelled run saves its account in the meta record; the next run continues it.
TEST(TaskLogTest, ResumedLogContinuesTheSavedAccount)
{
    TaskLog first;
    first.RecordStart(L"http://x/a");
    first.RecordPause(40, 400, 0);
    first.AddSourceBytes(L"127.0.0.2", 1310720);
    std::uint32_t tick = 0;
    first.AddSourceTime(L"127.0.0.2", tick);

    ProtoValue saved;
    // A key of its own sits beside "log", as in the task's meta record, which SaveTo writes into.
    saved[L"fs"] = 5;
    first.SaveTo(saved);
    // A diagnosis can only come from a saved record.
    ProtoValue diagnosis;
    diagnosis[L"domain"] = L"download.vnmini.localhost";
    diagnosis[L"nslookup"] = L"127.0.0.1";
    diagnosis[L"ping"] = L"1 ms";
    diagnosis[L"time"] = 1700000000;
    diagnosis[L"traceroot"] = L"1 hop";
    // The stored key is "traceroot", while the loaded diagnosis exposes it as the traceroute
    // field, as checked below.
    saved[L"log"][L"nt"].append(diagnosis);
    std::string bytes;
    // Going through the byte form gives the loaded copy the same shape a meta file read from disk
    // would have.
    ASSERT_TRUE(SerializeProtoValue(saved, bytes));
    ProtoValue loaded;
    ASSERT_TRUE(ParseProtoValue(loaded, bytes));

    TaskLog second;
    second.LoadFrom(loaded);
    second.RecordStart(L"http://x/a");
    ASSERT_EQ(second.Records().size(), 3u);
    EXPECT_EQ(second.Records()[0], first.Records()[0]);
    EXPECT_EQ(second.Records()[1], first.Records()[1]);
    // The third record is new and carries the current time, so only its stamp and title are
    // checked.
    MessageOf(second.Records()[2], L"任务状态");
    ASSERT_EQ(second.Diagnoses().size(), 1u);
    EXPECT_EQ(second.Diagnoses()[0].traceroute, L"1 hop");
    EXPECT_EQ(second.Diagnoses()[0].time, 1700000000u);

    ProtoValue again;
    second.SaveTo(again);
    // Saving after a load writes the three loaded parts back unchanged.
    EXPECT_EQ(again.get(L"log").get(L"nt"), loaded.get(L"log").get(L"nt"));
    EXPECT_EQ(again.get(L"log").get(L"ws"), loaded.get(L"log").get(L"ws"));
    EXPECT_EQ(again.get(L"log").get(L"it"), loaded.get(L"log").get(L"it"));

    TaskLog untouched;
    ProtoValue wrongKind;
    // A "log" that is not an object is ignored, and no records are loaded.
    wrongKind[L"log"] = 7;
    untouched.LoadFrom(wrongKind);
    EXPECT_TRUE(untouched.Records().empty());
}

TEST(TaskLogTest, ReportHoldsStatisticsAndTheThreeAnalyses)
{
    CRefPtr<TaskLog> log(new TaskLog);
    log->Report()[L"file_name"] = L"tvinstaller.exe";
    int statisticsCalls = 0;
    // The callback supplies the statistics when the report is built. It is asked only once, even
    // though BuildAndHandOver succeeds twice.
    log->SetStatisticsSource([&] {
        ++statisticsCalls;
        // The fields, in order, reach the report as size, download_size, elapsed milliseconds,
        // status and is_cdn (1 for true), as checked below.
        return TaskLog::Statistics{5242880, 3145728, 1500, 1, true};
    });
    log->RecordStart(L"http://x/a");
    log->AddSourceBytes(L"127.0.0.3", 2097152);
    log->AddSourceBytes(L"127.0.0.2", 1048576);
    log->AddSourceBytes(L"mirror9.vnmini.localhost", 4096);  // never started: no time entry
    platform::FreezeTickCount(50000);
    std::uint32_t startedA = 48000;
    std::uint32_t startedB = 46000;
    log->AddSourceTime(L"127.0.0.2", startedA);
    log->AddSourceTime(L"127.0.0.3", startedB);
    platform::UseRealTickCount();
    ProtoValue saved;
    ProtoValue dotted;
    dotted[L"domain"] = L"127.0.0.2";
    dotted[L"time"] = 0;
    ProtoValue named = dotted;
    named[L"domain"] = L"download.vnmini.localhost";
    named[L"nslookup"] = L"127.0.0.1";
    saved[L"log"][L"nt"].append(dotted);
    saved[L"log"][L"nt"].append(named);
    log->LoadFrom(saved);

    // The report is refused until the task is marked finished. SetNoUpload is set first so
    // building it hands nothing over.
    EXPECT_FALSE(log->BuildAndHandOver());
    log->SetNoUpload();
    log->SetFinished();
    ASSERT_TRUE(log->BuildAndHandOver());
    ASSERT_TRUE(log->BuildAndHandOver());
    EXPECT_EQ(statisticsCalls, 1);

    const ProtoValue& report = log->Report();
    EXPECT_EQ(report.get(L"file_name").string(), L"tvinstaller.exe");
    EXPECT_EQ(report.get(L"size").integer(), 5242880);
    EXPECT_EQ(report.get(L"download_size").integer(), 3145728);
    // 1500 ms becomes 1 s, because the seconds are truncated. The average speed is downloaded
    // bytes × 1000 / elapsed milliseconds.
    EXPECT_EQ(report.get(L"time_comsuming").integer(), 1);
    EXPECT_EQ(report.get(L"avg_speed").integer(), std::int64_t{3145728} * 1000 / 1500);
    EXPECT_EQ(report.get(L"status").integer(), 1);
    EXPECT_EQ(report.get(L"is_cdn").integer(), 1);

    const auto& parts = report.get(L"log").elements();
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(Texts(parts[0].get(L"下载源速度分析")),
              (std::vector<std::wstring>{L"源:127.0.0.2,下载速度512.00 KB/秒，耗时2秒",
                                         L"源:127.0.0.3,下载速度512.00 KB/秒，耗时4秒"}));
    EXPECT_EQ(Texts(parts[1].get(L"下载日志")), log->Records());
    const auto network = Texts(parts[2].get(L"网络分析"));
    // Each diagnosis gives a header line plus Ping and TraceRoute lines, and the named domain also
    // gets an Nslookup line, making 3 + 4 = 7. Each header's closing stamp bracket sits at index
    // 20, right after the 20 characters of "[date time".
    ASSERT_EQ(network.size(), 7u);
    EXPECT_EQ(network[0].find(L"]对127.0.0.2网络分析："), 20u);
    EXPECT_EQ(network[1], L"Ping:");
    EXPECT_EQ(network[2], L"TraceRoute:");
    EXPECT_EQ(network[3].find(L"]对download.vnmini.localhost网络分析："), 20u);
    EXPECT_EQ(network[6], L"Nslookup:127.0.0.1");
}

TEST(TaskLogTest, ShortTaskTakesOneSecondAndZeroTimeGivesNoSpeed)
{
    const struct {
        std::int64_t elapsedMs;
        std::int64_t seconds;
        std::int64_t speed;
    } cases[] = {{0, 1, 0}, {999, 1, 1000}, {2999, 2, 333}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.elapsedMs);
        TaskLog log;
        log.SetStatisticsSource([&] { return TaskLog::Statistics{1000, 999, c.elapsedMs, 2, false}; });
        log.SetNoUpload();
        log.SetFinished();
        log.BuildAndHandOver();
        EXPECT_EQ(log.Report().get(L"time_comsuming").integer(), c.seconds);
        EXPECT_EQ(log.Report().get(L"avg_speed").integer(), c.speed);
        EXPECT_EQ(log.Report().get(L"status").integer(), 2);
        EXPECT_EQ(log.Report().get(L"is_cdn").integer(), 0);
    }
}

}  // namespace
