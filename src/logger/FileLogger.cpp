/*
 * Writes each logged line to the open file as one enciphered record built by MakeLogRecord. Open
 * replaces the file under the logger's lock, and IsEnabled needs both the options and an open
 * file.
 */
#include "logger/FileLogger.h"

#include "logger/CoreLogReceiver.h"
#include "logger/LogCipher.h"
#include "thread/CriticalLockGuard.h"

FileLogger::FileLogger()
{
    ConnectCoreLog();
}

bool FileLogger::Open(const std::wstring& path)
{
    CCriticalLockGuard guard(&Lock());
    // Dropped first, so a failed Open leaves the logger with no file rather than the old one.
    stream_.reset();
    auto stream = std::make_unique<platform::File>();
    const platform::FileOpenMode mode{platform::FileAccess::Write, platform::FileShare::ReadWrite,
                                      platform::FileCreation::CreateAlways};
    if (!stream->Open(path, mode)) {
        return false;
    }
    stream_ = std::move(stream);
    return true;
}

bool FileLogger::IsEnabled() const
{
    return HasOptions() && stream_ != nullptr;
}

void FileLogger::Write(const std::wstring& line)
{
    if (!IsEnabled()) {
        return;
    }
    const std::string record = MakeLogRecord(line);
    std::size_t written = 0;
    stream_->Write(record.data(), record.size(), written);
}
