/*
 * Collects reports of finished downloads as JSON records in a batch and posts each batch to the
 * collection endpoint. AddEvent converts a report, stamps it with StampRecord and calls Upload
 * straight away. Upload signs the styled batch text and posts it. OnUploadDone is called by the
 * command transport and clears uploading_ on the singleton, so a later AddEvent can send again.
 * Init and Uninit create and drop the batch and command objects under lock_.
 */
#include "engine/DownloadLog.h"

#include <json/reader.h>
#include <json/value.h>

#include <memory>

#include "core/ProtoValue.h"
#include "http/HttpCommand.h"
#include "logger/Log.h"
#include "platform/SystemTime.h"
#include "text/StringUtils.h"
#include "thread/CriticalLockGuard.h"
#include "util/CommonUtils.h"
#include "util/Md5.h"
#include "util/ProtoValueJsonConvertor.h"

namespace {

// The event as JSON; an event without a JSON form gives an empty object.
Json::Value EventToJson(const ProtoValue& event)
{
    // The fallback is an empty object, so stamping still produces a well-formed record.
    Json::Value record(Json::objectValue);
    std::wstring styled;
    if (!ProtoValueToJson(event, styled)) {
        return record;
    }
    // The convertor produces wide text and JsonCpp reads UTF-8, so the text is converted first.
    const std::string text = WideToUtf8(styled);
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value parsed;
    // A report whose JSON is not an object, such as an array or a scalar, is replaced by the empty
    // object, so StampRecord can still add its keys.
    if (!reader->parse(text.data(), text.data() + text.size(), &parsed, nullptr) || !parsed.isObject()) {
        return record;
    }
    return parsed;
}

std::int64_t NowSeconds()
{
    // Whole seconds, truncated: 12345 ms gives 12.
    return static_cast<std::int64_t>(platform::GetUnixTimeMilliseconds() / 1000.0);
}

}  // namespace

DownloadLog::DownloadLog() = default;
DownloadLog::~DownloadLog() = default;

std::string DownloadLog::Sign(const std::string& data)
{
    // The key comes before the data, so the receiver must hash the key followed by the exact data
    // bytes to match.
    return Md5::Hex(std::string(kSignKey) + data);
}

void DownloadLog::Init(const std::wstring& productId, const std::wstring& url, const std::wstring& version)
{
    CCriticalLockGuard guard(&lock_);
    batch_ = std::make_unique<Json::Value>();
    command_ = std::make_unique<CHttpCommand>();
    productId_ = productId;
    url_ = url;
    version_ = version;
    // A native process: the word size of this build is the machine's.
    osName_ = CommonUtils::OsName() + (sizeof(void*) == 8 ? L" x64" : L" x32");
    mac_ = CommonUtils::MacAddress();
    loginIp_ = CommonUtils::LocalIp();
    uploading_ = false;
}

void DownloadLog::Uninit()
{
    CCriticalLockGuard guard(&lock_);
    command_.reset();
    batch_.reset();
    url_.clear();
    uploading_ = false;
}

void DownloadLog::StampRecord(Json::Value& record) const
{
    // These fields overwrite any fields of the same name that came with the event.
    record["upload_platform"] = "PC";
    record["product_id"] = WideToUtf8(productId_);
    record["login_ip"] = loginIp_;
    record["mac"] = WideToUtf8(mac_);
    record["os"] = WideToUtf8(osName_);
    record["version"] = WideToUtf8(version_);
    record["id"] = logId_;
    record["ftime"] = WideToUtf8(CommonUtils::FormatTime(NowSeconds()));
}

void DownloadLog::AddEvent(const ProtoValue& event)
{
    CCriticalLockGuard guard(&lock_);
    // An empty url means Uninit has run or no endpoint was given; the event is dropped, not kept
    // for later.
    if (url_.empty() || !batch_) {
        return;
    }
    Json::Value record = EventToJson(event);
    StampRecord(record);
    batch_->append(std::move(record));
    // Every event tries to send; while an upload is in flight this record stays in the batch for a
    // later event.
    Upload();
}

bool DownloadLog::Upload()
{
    if (!command_ || uploading_) {
        return false;
    }
    if (!batch_ || batch_->empty()) {
        return false;
    }
    CCriticalLockGuard guard(&lock_);
    // The signature covers exactly this styled text, so the same string must go out as the data
    // field.
    const std::string data = batch_->toStyledString();
    if (!data.empty()) {
        command_->ClearFormFields();
        const std::string sign = Sign(data);
        command_->AddFormField("sign", sign);
        command_->AddFormField("data", data);
        // uploading_ is set only when the post starts; if it fails to start, the flag stays false
        // and the batch is still cleared below.
        if (command_->Post(std::string(), url_, OnUploadDone)) {
            uploading_ = true;
        }
        VN_INFO(L"发送网络日志统计 url:%s data:%s sign:%s", url_.c_str(), Utf8ToWide(data).c_str(),
                Utf8ToWide(sign).c_str());
    }
    batch_->clear();
    return true;
}

void DownloadLog::OnUploadDone(void*, const std::string& response, std::int32_t type, std::int32_t code)
{
    VN_INFO(L"下载日志统计上传结果 %d:%d %s", type, code, Utf8ToWide(response).c_str());
    // The callback is static and gets no object, so it reaches the singleton through GetInstance;
    // the response is only logged, never retried.
    GetInstance()->uploading_ = false;
}
