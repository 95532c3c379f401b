/*
 * Writes each record as one compact JSON line to a log truncated at open, stamped with
 * milliseconds since construction.
 */
#include "deployment/RequestLog.h"

#include "deployment/JsonText.h"

#include <stdexcept>
#include <utility>

namespace deployment {

RequestLog::RequestLog(std::filesystem::path path) : path_(std::move(path)), out_(path_, std::ios::trunc)
{
    if (!out_) {
        throw std::runtime_error("cannot write the request log " + path_.string());
    }
}

void RequestLog::Append(Json::Value record)
{
    record["ms"] = Json::Int64(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count());
    const auto line = CompactJson(record);
    // Stamping and serialising happen outside the lock; only the write and flush are serialised,
    // so lines never interleave.
    std::lock_guard lock(mutex_);
    out_ << line << '\n';
    out_.flush();
}

}  // namespace deployment
