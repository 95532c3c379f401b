#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "logger/Singleton.h"
#include "thread/CriticalLock.h"

class CHttpCommand;
class ProtoValue;
namespace Json {
class Value;
}

// Sends the reports of finished downloads to the log collection server. Each report is
// stamped with the machine's identity and appended to a batch; the batch is written as styled
// JSON, signed (MD5 of the signing key followed by exactly those bytes) and POSTed as the
// multipart fields "sign" and "data" over the command transport. One upload at a time: reports
// arriving while one is in flight wait in the batch for the next report after its completion.
// A failed upload is logged and not repeated.
//
// A process-wide singleton, fed on the main thread. Init (after the command transport has
// started) makes it live; until then, and after Uninit, reports are ignored. Uninit must run
// before the command transport shuts down; reports not yet sent are dropped.
class DownloadLog : public CSingleton<DownloadLog> {
public:
    static constexpr const char* kSignKey = "Bq7mLx2RtW9cNv4K";

    // `url` is the collection endpoint (port 8080, "/api/vn/data/rece_download_data").
    void Init(const std::wstring& productId, const std::wstring& url, const std::wstring& version);
    void Uninit();

    // `event` is a report object (TaskLog); ignored before Init or with an empty url.
    void AddEvent(const ProtoValue& event);
    // Sends the batch unless an upload is in flight or the batch is empty; true when the batch
    // was taken (it is cleared even when the request could not start).
    bool Upload();

    bool IsUploading() const { return uploading_; }
    const std::wstring& ProductId() const { return productId_; }
    const std::wstring& Version() const { return version_; }

    // The lowercase hex MD5 of the signing key followed by `data`.
    static std::string Sign(const std::string& data);

private:
    friend class CSingleton<DownloadLog>;
    DownloadLog();
    ~DownloadLog();

    static void OnUploadDone(void* userData, const std::string& response, std::int32_t type, std::int32_t code);
    void StampRecord(Json::Value& record) const;

    std::unique_ptr<Json::Value> batch_;
    std::unique_ptr<CHttpCommand> command_;
    std::wstring url_;
    std::wstring version_;
    std::wstring productId_;
    std::wstring osName_;
    std::wstring mac_;
    std::string loginIp_;
    std::int32_t logId_ = 0;
    bool uploading_ = false;
    CCriticalLock lock_;
};
