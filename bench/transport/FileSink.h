#pragma once

#include <cstdint>
#include <string>

#include "core/BaseStream.h"
#include "platform/File.h"

// Writes a response body straight into a new file.
class FileSink : public OBaseStream {
public:
    explicit FileSink(const std::string& hostPath);

    bool IsOpen() const { return file_.IsOpen(); }
    std::int32_t Write(const void* data, std::uint32_t count) override;
    void Close() override { file_.Close(); }
    void Finish() override {}

private:
    platform::File file_;
};
