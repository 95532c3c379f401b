/*
 * Keeps one task's timestamped text records and per-source counters of bytes, time and bad blocks,
 * and turns them into a report. Each Record operation formats a fixed message and appends it
 * through AddRecord; the logged ones also echo the line to the program log. SaveTo and LoadFrom
 * carry records, diagnoses and counters through the "log" entry of a meta record. Once SetFinished
 * has been called, BuildAndHandOver pulls the task's statistics a single time, assembles the
 * analysis arrays and passes the report to DownloadLog unless noUpload_ is set.
 */
#include "engine/TaskLog.h"

#include <algorithm>

#include "engine/DownloadLog.h"
#include "logger/Log.h"
#include "platform/SystemTime.h"
#include "platform/TickCount.h"
#include "text/Format.h"
#include "util/CommonUtils.h"

namespace {

std::wstring Size(std::int64_t bytes)
{
    // Negative values are clamped to 0 before the unsigned cast, so a negative speed prints as
    // zero rather than a huge size.
    return CommonUtils::FormatSize(static_cast<std::uint64_t>(std::max<std::int64_t>(bytes, 0)), true);
}

std::int64_t NowSeconds()
{
    // Milliseconds are truncated to whole seconds for the record timestamp.
    return static_cast<std::int64_t>(platform::GetUnixTimeMilliseconds() / 1000.0);
}

std::wstring StringOf(const ProtoValue& object, const wchar_t* key)
{
    const ProtoValue& value = object.get(key);
    // A missing or non-string field reads as an empty string.
    return value.type() == ProtoValue::kString ? value.string() : std::wstring();
}

// Saved counters are integers; anything else in a damaged record is left out.
void LoadCounters(const ProtoValue& saved, std::map<std::wstring, std::int64_t, Utf16Less>& counters)
{
    for (const auto& [key, value] : saved.entries()) {
        if (value.type() == ProtoValue::kInteger) {
            // Assignment, not addition: a loaded counter replaces any value already held under
            // that name.
            counters[key] = value.integer();
        }
    }
}

ProtoValue TextArray(const std::vector<std::wstring>& texts)
{
    ProtoValue array(ProtoValue::kArray);
    for (const std::wstring& text : texts) {
        array.append(ProtoValue(text));
    }
    return array;
}

ProtoValue NamedEntry(const wchar_t* name, ProtoValue value)
{
    ProtoValue entry;
    entry[name] = std::move(value);
    return entry;
}

}  // namespace

int TaskLog::Percent(std::int64_t downloaded, std::int64_t fileSize)
{
    if (fileSize <= 0) {
        return 0;
    }
    // Truncates toward zero: 999 of 1000 bytes gives 99, and an unknown or zero file size gives 0.
    return static_cast<int>(static_cast<double>(downloaded) * 100.0 / static_cast<double>(fileSize));
}

void TaskLog::AddRecord(const std::wstring& title, const std::wstring& message)
{
    records_.push_back(FormatW(L"[%s] [%s] %s", CommonUtils::FormatTime(NowSeconds()).c_str(), title.c_str(),
                               message.c_str()));
}

void TaskLog::AddLoggedRecord(const std::wstring& title, const std::wstring& message)
{
    AddRecord(title, message);
    // records_.back() is the line just added, so the program log gets the same timestamped text.
    VN_INFO(L"%s", records_.back().c_str());
}

void TaskLog::RecordStart(const std::wstring& url)
{
    AddRecord(L"任务状态", FormatW(L"开始下载:%s", url.c_str()));
}

void TaskLog::RecordCompleted(std::int32_t code)
{
    AddRecord(L"任务状态", FormatW(L"下载完成 code:%d", code));
}

void TaskLog::RecordDataFileFault(std::int32_t code, bool removed)
{
    AddRecord(L"任务状态", FormatW(L"数据文件无法使用或写入 error:%d%s", code,
                                   removed ? L"，磁盘已满，已删除数据文件和断点文件" : L""));
}

void TaskLog::RecordPause(int percent, std::int64_t downloaded, std::int64_t speed)
{
    AddRecord(L"任务状态", FormatW(L"暂停下载,%d%%,已下载%s,下载速度为%s/秒", percent, Size(downloaded).c_str(),
                                   Size(speed).c_str()));
}

void TaskLog::RecordDomainSource(const std::wstring& host)
{
    AddRecord(L"选取源", FormatW(L"选取域名源：%s", host.c_str()));
}

void TaskLog::RecordIpSource(const std::wstring& ip)
{
    AddRecord(L"选取源", FormatW(L"选取IP源：%s", ip.c_str()));
}

void TaskLog::RecordCdnForSlowSources(int percent, std::int64_t downloaded, std::int64_t speed,
                                      std::int64_t threshold, const std::wstring& cdnHost)
{
    AddLoggedRecord(L"选取源", FormatW(L"任务进度%d%%,已下载%s,下载速度为%s/秒低于阈值%s/秒，切换为第三方cdn下载源：%s",
                                       percent, Size(downloaded).c_str(), Size(speed).c_str(),
                                       Size(threshold).c_str(), cdnHost.c_str()));
}

void TaskLog::RecordCdnForFailedSources(int percent, std::int64_t downloaded, const std::wstring& cdnHost)
{
    AddLoggedRecord(L"选取源", FormatW(L"%d%%,已下载%s,下载源全部失败，切换为第三方cdn下载源：%s", percent,
                                       Size(downloaded).c_str(), cdnHost.c_str()));
}

void TaskLog::RecordSourceFailed(const std::wstring& sourceName, std::int32_t et, std::int32_t ec)
{
    AddRecord(L"源失败", FormatW(L"源：%s失败,et:%d,ec:%d", sourceName.c_str(), et, ec));
    // The failure is also kept in structured form for SourceFailures.
    sourceFailures_.push_back({sourceName, et, ec});
}

void TaskLog::RecordResolved(ResolvedKind kind, const std::wstring& host, const std::wstring& ip)
{
    // Any kind other than kCdn and kRedirected is worded as a domain source.
    const wchar_t* format = kind == ResolvedKind::kCdn          ? L"CDN%s解析ip为：%s"
                            : kind == ResolvedKind::kRedirected ? L"重定向源%s解析ip为：%s"
                                                                : L"域名源%s解析ip为：%s";
    AddRecord(L"源解析", FormatW(format, host.c_str(), ip.c_str()));
}

void TaskLog::RecordAddressChanged(const std::wstring& host, const std::wstring& oldIp, const std::wstring& newIp)
{
    AddLoggedRecord(L"源解析", FormatW(L"源%s更换ip%s:%s", host.c_str(), oldIp.c_str(), newIp.c_str()));
}

void TaskLog::RecordRedirect(const std::wstring& logName, const std::wstring& location)
{
    AddLoggedRecord(L"源重定向", FormatW(L"源%s重定向到:%s", logName.c_str(), location.c_str()));
}

void TaskLog::RecordRetry(const std::wstring& sourceName, std::int32_t times, std::int32_t et, std::int32_t ec)
{
    AddRecord(L"源重试", FormatW(L"下载源%s 第%d次重试 et:%d ec:%d", sourceName.c_str(), times, et, ec));
}

void TaskLog::AddSourceBytes(const std::wstring& sourceName, std::int64_t bytes)
{
    if (sourceName.empty()) {
        return;
    }
    // operator[] starts a new name at zero before adding.
    sourceBytes_[sourceName] += bytes;
}

void TaskLog::RecordBadBlock(const std::wstring& sourceName, std::size_t index, std::int64_t start, std::int64_t end,
                             bool dropped)
{
    AddLoggedRecord(L"源数据错误", FormatW(L"源：%s的块%zu(%lld-%lld)校验失败,%s", sourceName.c_str(), index, start,
                                           end, dropped ? L"停用该源" : L"重新下载"));
}

void TaskLog::AddSourceBadBlock(const std::wstring& sourceName)
{
    if (!sourceName.empty()) {
        ++sourceBadBlocks_[sourceName];
    }
}

void TaskLog::AddSourceTime(const std::wstring& sourceName, std::uint32_t& firstStartTick)
{
    if (sourceName.empty()) {
        return;
    }
    // The entry is created even when the source never started. SpeedAnalysis lists only names with
    // a time entry, so such a source still appears, with time 0.
    std::int64_t& time = sourceTime_[sourceName];
    if (firstStartTick == 0) {
        return;
    }
    const std::uint32_t now = platform::GetTickCount();
    // Both ticks are 32-bit unsigned, so the difference stays correct across a tick-count wrap.
    time += static_cast<std::uint32_t>(now - firstStartTick);
    // Restarting the tick at now keeps the next call from counting the same interval again.
    firstStartTick = now;
}

void TaskLog::SaveTo(ProtoValue& record) const
{
    ProtoValue& log = record[L"log"];
    // The whole "log" entry is replaced, so keys from an earlier save do not survive.
    log = ProtoValue(ProtoValue::kObject);
    if (!records_.empty()) {
        log[L"tl"] = TextArray(records_);
    }
    for (const NetDiagnosis& diagnosis : diagnoses_) {
        ProtoValue entry;
        entry[L"domain"] = diagnosis.domain;
        entry[L"nslookup"] = diagnosis.nslookup;
        entry[L"ping"] = diagnosis.ping;
        entry[L"time"] = static_cast<std::int64_t>(diagnosis.time);
        entry[L"traceroot"] = diagnosis.traceroute;
        // "nt" is built by appending, one object per diagnosis, in the order they are held.
        log[L"nt"].append(std::move(entry));
    }
    for (const auto& [name, bytes] : sourceBytes_) {
        log[L"ws"][name] = bytes;
    }
    for (const auto& [name, time] : sourceTime_) {
        log[L"it"][name] = time;
    }
    for (const auto& [name, count] : sourceBadBlocks_) {
        log[L"bb"][name] = count;
    }
}

void TaskLog::LoadFrom(const ProtoValue& record)
{
    if (!record.has(L"log")) {
        return;
    }
    const ProtoValue& log = record.get(L"log");
    // A null "log" is accepted alongside an object; any other type loads nothing.
    if (log.type() != ProtoValue::kObject && log.type() != ProtoValue::kNull) {
        return;
    }
    for (const ProtoValue& text : log.get(L"tl").elements()) {
        if (text.type() == ProtoValue::kString) {
            records_.push_back(text.string());
        }
    }
    for (const ProtoValue& entry : log.get(L"nt").elements()) {
        const ProtoValue& time = entry.get(L"time");
        // Fields missing from a damaged entry come back as empty strings and a zero time.
        diagnoses_.push_back({StringOf(entry, L"domain"), StringOf(entry, L"ping"), StringOf(entry, L"traceroot"),
                              StringOf(entry, L"nslookup"),
                              time.type() == ProtoValue::kInteger ? static_cast<std::uint32_t>(time.integer()) : 0});
    }
    LoadCounters(log.get(L"ws"), sourceBytes_);
    LoadCounters(log.get(L"it"), sourceTime_);
    LoadCounters(log.get(L"bb"), sourceBadBlocks_);
}

void TaskLog::WriteStatistics(const Statistics& statistics)
{
    report_[L"size"] = statistics.fileSize;
    report_[L"download_size"] = statistics.downloadSize;
    // Reported time is at least one second: 400 ms gives 1, and 12,500 ms gives 12.
    report_[L"time_comsuming"] = std::max<std::int64_t>(statistics.elapsedMs / 1000, 1);
    // Bytes per second. For example, 10,000,000 bytes over 4,000 ms gives 2,500,000, and zero
    // elapsed time gives 0.
    report_[L"avg_speed"] =
        statistics.elapsedMs > 0 ? statistics.downloadSize * 1000 / statistics.elapsedMs : std::int64_t{0};
    report_[L"status"] = statistics.status;
    report_[L"is_cdn"] = statistics.usedCdn ? 1 : 0;
    // Only a download that met a lying source carries the field.
    for (const auto& [name, count] : sourceBadBlocks_) {
        report_[L"bad_blocks"][name] = count;
    }
}

ProtoValue TaskLog::SpeedAnalysis() const
{
    std::vector<std::wstring> texts;
    for (const auto& [name, bytes] : sourceBytes_) {
        const auto time = sourceTime_.find(name);
        // Sources with bytes but no time entry are left out of the speed lines.
        if (time == sourceTime_.end()) {
            continue;
        }
        const std::int64_t ms = time->second;
        // Example: 3,000,000 bytes over 1,500 ms gives 2,000,000 per second, and the duration
        // shown is 1 second.
        const std::int64_t speed = ms > 0 ? bytes * 1000 / ms : 0;
        texts.push_back(FormatW(L"源:%s,下载速度%s/秒，耗时%d秒", name.c_str(), Size(speed).c_str(),
                                static_cast<int>(ms / 1000)));
    }
    return TextArray(texts);
}

ProtoValue TaskLog::NetworkAnalysis() const
{
    std::vector<std::wstring> texts;
    for (const NetDiagnosis& diagnosis : diagnoses_) {
        texts.push_back(FormatW(L"[%s]对%s网络分析：", CommonUtils::FormatTime(diagnosis.time).c_str(),
                                diagnosis.domain.c_str()));
        texts.push_back(FormatW(L"Ping:%s", diagnosis.ping.c_str()));
        texts.push_back(FormatW(L"TraceRoute:%s", diagnosis.traceroute.c_str()));
        // The nslookup line is shown only when the diagnosed name is not an IPv4 literal.
        if (!CommonUtils::IsIPv4Literal(diagnosis.domain)) {
            texts.push_back(FormatW(L"Nslookup:%s", diagnosis.nslookup.c_str()));
        }
    }
    return TextArray(texts);
}

bool TaskLog::BuildAndHandOver()
{
    if (!finished_) {
        return false;
    }
    // The source is cleared after one use, so a repeated call keeps the first statistics. After
    // DetachTask no statistics are written at all.
    if (statistics_) {
        WriteStatistics(statistics_());
        statistics_ = nullptr;
    }
    ProtoValue& log = report_[L"log"];
    // The "log" array is rebuilt from scratch, so repeated calls do not append duplicate sections.
    log = ProtoValue(ProtoValue::kArray);
    log.append(NamedEntry(L"下载源速度分析", SpeedAnalysis()));
    log.append(NamedEntry(L"下载日志", TextArray(records_)));
    log.append(NamedEntry(L"网络分析", NetworkAnalysis()));
    // With no upload the report is still built but is never passed on.
    if (!noUpload_) {
        DownloadLog::GetInstance()->AddEvent(report_);
    }
    return true;
}
