#pragma once

#include <json/value.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>

namespace deployment {

// One JSON line per HTTP request and per DNS query, in the order they finish. Each line gets
// "ms", the milliseconds since the deployment started.
class RequestLog {
public:
    explicit RequestLog(std::filesystem::path path);

    void Append(Json::Value record);
    const std::filesystem::path& Path() const { return path_; }

private:
    const std::filesystem::path path_;
    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::mutex mutex_;
    std::ofstream out_;
};

}  // namespace deployment
