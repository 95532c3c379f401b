/*
 * Wraps a platform file as an output stream: the constructor opens the host path, mapped to a
 * system path, for writing with CreateAlways, and Write passes bytes straight to it.
 */
#include "FileSink.h"

#include "http/ResultPair.h"
#include "platform/LastError.h"
#include "platform/PathMapping.h"

FileSink::FileSink(const std::string& hostPath)
{
    platform::FileOpenMode mode;
    mode.access = platform::FileAccess::Write;
    mode.creation = platform::FileCreation::CreateAlways;
    file_.Open(platform::ToSystemPath(hostPath), mode);
}

std::int32_t FileSink::Write(const void* data, std::uint32_t count)
{
    std::size_t written = 0;
    if (!file_.Write(data, count, written)) {
        // On failure the platform error is recorded under kResultSys and -1 is returned instead of
        // a byte count.
        SetLastError(static_cast<std::int32_t>(platform::GetLastError()), kResultSys);
        return -1;
    }
    return static_cast<std::int32_t>(written);
}
