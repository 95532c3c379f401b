#pragma once

namespace platform {

// A counter with a pollable descriptor: readable from the first Signal() until Drain(). Any
// thread may signal it to wake a thread polling the descriptor.
class WakeupDescriptor {
public:
    WakeupDescriptor();
    ~WakeupDescriptor();
    WakeupDescriptor(const WakeupDescriptor&) = delete;
    WakeupDescriptor& operator=(const WakeupDescriptor&) = delete;

    int Descriptor() const { return descriptor_; }
    void Signal();
    // Returns whether it had been signalled since the last drain; never blocks.
    bool Drain();

private:
    int descriptor_;
};

}  // namespace platform
