#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "logger/BaseLogger.h"
#include "logger/LogCipher.h"
#include "support/TestHome.h"

namespace logtest {

// A log file on the test's C: drive, by system path for the logger and host path for reading.
struct TestLogFile {
    explicit TestLogFile(const std::string& name)
        : systemPath(L"C:\\" + std::wstring(name.begin(), name.end())), hostPath(testsupport::TestRoot() / "c" / name)
    {
    }

    std::string Bytes() const
    {
        std::ifstream input(hostPath, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
    }

    LogFileContent Content() const { return ReadLogRecords(Bytes()); }

    std::wstring systemPath;
    std::filesystem::path hostPath;
};

// Gives a logger other options for a test and the defaults back afterwards.
class ScopedLogOptions {
public:
    ScopedLogOptions(BaseLogger& logger, std::uint32_t flags, std::uint8_t appendNewline) : logger_(logger)
    {
        auto options = std::make_unique<LogOptions>();
        options->flags = flags;
        options->appendNewline = appendNewline;
        logger_.SetOptions(std::move(options));
    }
    ~ScopedLogOptions() { logger_.SetOptions(std::make_unique<LogOptions>()); }
    ScopedLogOptions(const ScopedLogOptions&) = delete;
    ScopedLogOptions& operator=(const ScopedLogOptions&) = delete;

private:
    BaseLogger& logger_;
};

}  // namespace logtest
