#pragma once

namespace platform {

// Something besides posted messages and timers that a thread's message loop waits on, such as
// a display connection. The loop polls WaitHandle() for readability together with its own
// wake-up descriptor. Pump() turns whatever is ready into posted messages; the loop calls it
// each time it runs out of posted messages, readable or not, so a source that buffers input on
// its own side can hand that over too. Pump must therefore never block, and it must consume
// the readiness it reports, or the loop keeps waking.
//
// The source belongs to whoever registers it (AddMessageSource), on the thread whose loop it
// joins; that loop calls WaitHandle and Pump on that thread only. The owner removes it on the
// same thread (RemoveMessageSource) before destroying it.
class MessageSource {
public:
    virtual ~MessageSource() = default;
    virtual int WaitHandle() const = 0;
    virtual void Pump() = 0;
};

}  // namespace platform
