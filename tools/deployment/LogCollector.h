#pragma once

#include "deployment/BackgroundHttpServer.h"
#include "deployment/RequestLog.h"

#include <atomic>
#include <filesystem>
#include <string>

namespace deployment {

// The download report collection server: POST /api/vn/data/rece_download_data with the
// multipart fields "sign" and "data". A report is accepted (200) only when "sign" is the
// lowercase hex MD5 of the signing key followed by the bytes of "data"; its data is then
// kept as report-<n>.json in the directory. Anything else gets 403.
class LogCollector {
public:
    static constexpr const char* kPath = "/api/vn/data/rece_download_data";
    static constexpr const char* kSigningKey = "Bq7mLx2RtW9cNv4K";

    LogCollector(const std::string& address, std::uint16_t port, std::filesystem::path directory,
                 RequestLog& requestLog);
    ~LogCollector();
    LogCollector(const LogCollector&) = delete;
    LogCollector& operator=(const LogCollector&) = delete;

    std::uint16_t Port() const { return server_.Port(); }

private:
    void Receive(const httplib::Request& request, httplib::Response& response);

    BackgroundHttpServer server_;
    const std::filesystem::path directory_;
    std::atomic<int> reports_{0};
};

}  // namespace deployment
