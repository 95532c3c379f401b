#pragma once

#include <functional>

#include "platform/MessageSource.h"

namespace platform {

// Turns SIGINT and SIGTERM into a call on the thread whose message loop runs, so a command-line
// driver can stop its work in order instead of dying in the middle of it. Construct it on that
// thread before any other thread starts: the two signals are blocked for the calling thread and
// every thread it starts later, and arrive through a descriptor the loop waits on. The handler
// runs inside the loop's wait (as a posted message would), once per signal received. The
// destructor stops watching and unblocks the signals again.
class TerminationSignals : public MessageSource {
public:
    explicit TerminationSignals(std::function<void(int signalNumber)> handler);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    int WaitHandle() const override { return descriptor_; }
    void Pump() override;

private:
    std::function<void(int)> handler_;
    int descriptor_;
};

}  // namespace platform
