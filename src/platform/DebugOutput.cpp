/*
 * Writes trace text to standard error as UTF-8 only when VNMINI_TRACE is exactly "1", checking the
 * variable on every call.
 */
#include "platform/DebugOutput.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/Environment.h"
#include "platform/TextConversion.h"

namespace platform {

bool DebugOutputWanted()
{
    const auto value = GetEnvironmentVariable("VNMINI_TRACE");
    return value && *value == "1";
}

void OutputDebugString(std::wstring_view text)
{
    if (!DebugOutputWanted()) {
        return;
    }
    const std::string bytes = WideToUtf8(text);
    std::size_t written = 0;
    // Loops over partial writes and retries on EINTR; any other error or a zero-byte write drops
    // the rest.
    while (written < bytes.size()) {
        const ssize_t result = ::write(STDERR_FILENO, bytes.data() + written, bytes.size() - written);
        if (result < 0 && errno == EINTR) {
            continue;
        }
        if (result <= 0) {
            return;
        }
        written += static_cast<std::size_t>(result);
    }
}

}  // namespace platform
