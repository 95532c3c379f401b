/*
 * Dispatches the calling thread's queued messages until a condition holds or a deadline on the
 * steady clock passes. The fixed-duration pump reuses this loop with a condition that never holds,
 * so it always runs the whole duration and reports false.
 */
#include "support/MessagePump.h"

#include "platform/CurrentThread.h"
#include "platform/MessageLoop.h"

namespace testsupport {

bool PumpMessagesUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout,
                       const std::function<void()>& whenIdle)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (done()) {
            return true;
        }
        platform::MSG message{};
        if (platform::PeekMessage(message, nullptr, 0, 0, platform::PM_REMOVE)) {
            platform::DispatchMessage(message);
            continue;
        }
        // The deadline is checked only when the queue is empty, so a steady stream of messages
        // keeps the loop dispatching past it.
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        if (whenIdle) {
            whenIdle();
        }
        // A short sleep between idle polls keeps the wait from spinning the processor.
        platform::Sleep(2);
    }
}

void PumpMessagesFor(std::chrono::milliseconds duration, const std::function<void()>& whenIdle)
{
    PumpMessagesUntil([] { return false; }, duration, whenIdle);
}

}  // namespace testsupport
