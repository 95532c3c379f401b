#include "core/CoreLogHook.h"

#include <atomic>

namespace corelog {

namespace {
std::atomic<Receiver> gReceiver{nullptr};
}  // namespace

void SetReceiver(Receiver receiver)
{
    gReceiver.store(receiver);
}

void Write(int level, const char* sourceFile, int sourceLine, const std::wstring& message)
{
    const Receiver receiver = gReceiver.load();
    if (receiver != nullptr) {
        receiver(level, sourceFile, sourceLine, message);
    }
}

}  // namespace corelog
