/*
 * Records how a sample program was started, as one JSON line per run, and optionally keeps the
 * process alive. OwnPath feeds both the "program" field and the default record file name.
 */
#include "samplepackage/RunRecord.h"

#include <json/json.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace samplepackage {

std::filesystem::path OwnPath(const char* argv0)
{
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        // Without /proc/self/exe the path comes from argv[0], made absolute against the current
        // directory.
        return std::filesystem::absolute(argv0);
    }
    return path;
}

void RecordRun(int argc, char** argv)
{
    Json::Value record;
    record["program"] = OwnPath(argv[0]).string();
    record["args"] = Json::arrayValue;
    for (int i = 1; i < argc; ++i) {
        record["args"].append(argv[i]);
    }
    Json::StreamWriterBuilder writer;
    // No indentation keeps each record on a single line, as a one-record-per-line file needs.
    writer["indentation"] = "";

    const char* configured = std::getenv("VNMINI_SAMPLE_RECORD");
    const std::filesystem::path file = configured ? std::filesystem::path(configured)
                                                  : std::filesystem::path(OwnPath(argv[0]).string() + ".runs.jsonl");
    // The file is opened for appending, so runs accumulate; a record whose file cannot be opened
    // is dropped without an error.
    std::ofstream(file, std::ios::app) << Json::writeString(writer, record) << '\n';
}

void LingerIfAsked()
{
    const char* stay = std::getenv("VNMINI_SAMPLE_STAY_MS");
    if (!stay) {
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoll(stay)));
}

}  // namespace samplepackage
