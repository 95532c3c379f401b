/*
 * Runs the report endpoint on a background HTTP server, checks each POSTed report's signature, and
 * stores accepted data as numbered files. Every request the server answers, whatever its path or
 * status, is also appended to the shared request log as an "http" record from the "log" source.
 */
#include "deployment/LogCollector.h"

#include "deployment/Md5.h"

#include <fstream>
#include <utility>

namespace deployment {

LogCollector::LogCollector(const std::string& address, std::uint16_t port, std::filesystem::path directory,
                           RequestLog& requestLog)
    : server_(address, port, "log collection server"), directory_(std::move(directory))
{
    // The directory is created before the server starts, so the first accepted report has
    // somewhere to go.
    std::filesystem::create_directories(directory_);
    auto& server = server_.Server();
    server.Post(kPath,
                [this](const httplib::Request& request, httplib::Response& response) { Receive(request, response); });
    // requestLog is captured by reference, so it must outlive this collector, whose destructor
    // stops the server.
    server.set_logger([&requestLog](const httplib::Request& request, const httplib::Response& response) {
        Json::Value record;
        record["kind"] = "http";
        record["scheme"] = "http";
        record["source"] = "log";
        record["client"] = request.remote_addr + ":" + std::to_string(request.remote_port);
        record["server"] = request.local_addr + ":" + std::to_string(request.local_port);
        record["host"] = request.get_header_value("Host");
        record["method"] = request.method;
        record["path"] = request.target;
        record["range"] = request.get_header_value("Range");
        record["status"] = response.status;
        record["bytes"] = Json::UInt64(response.body.size());
        record["result"] = "complete";
        requestLog.Append(record);
    });
    // The handler and logger are registered first, because the server may take requests as soon as
    // it runs.
    server_.Run();
}

LogCollector::~LogCollector()
{
    server_.Stop();
}

void LogCollector::Receive(const httplib::Request& request, httplib::Response& response)
{
    // The whole check is one expression, so a missing part and a mismatch both end in 403. The
    // digest covers the key's bytes followed directly by the data bytes, with nothing in between.
    const bool signedReport =
        request.is_multipart_form_data() && request.has_file("sign") && request.has_file("data") &&
        request.get_file_value("sign").content == Md5::Hex(kSigningKey + request.get_file_value("data").content);
    if (!signedReport) {
        response.status = 403;
        response.set_content("bad signature\n", "text/plain");
        return;
    }
    // The atomic counter gives each concurrent report its own number, starting at 1.
    const int number = ++reports_;
    std::ofstream(directory_ / ("report-" + std::to_string(number) + ".json"), std::ios::binary)
        << request.get_file_value("data").content;
    response.set_content("{\"code\":0}", "application/json");
}

}  // namespace deployment
