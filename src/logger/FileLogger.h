#pragma once

#include <memory>
#include <string>

#include "logger/BaseLogger.h"
#include "logger/Singleton.h"
#include "platform/File.h"

// The enciphered log file (logger/LogCipher.h). Silent until Open succeeds.
class FileLogger : public BaseLogger, public CSingleton<FileLogger> {
public:
    // Starts `path` (a system path) from empty, closing the file written so far. False when it
    // cannot be created; the logger is silent then until a later Open succeeds.
    bool Open(const std::wstring& path);

    bool IsEnabled() const override;

protected:
    // Each record is complete on disk when the call returns; write errors are ignored.
    void Write(const std::wstring& line) override;

private:
    friend class CSingleton<FileLogger>;
    FileLogger();

    std::unique_ptr<platform::File> stream_;
};
