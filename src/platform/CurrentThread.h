#pragma once

#include <cstdint>

namespace platform {

// Suspends the calling thread for `milliseconds` on the monotonic clock (0 yields the rest of
// its time slice). The sleep is a cancellation point, so ThreadHandle::Terminate can end it.
void Sleep(std::uint32_t milliseconds);

// The kernel's id of the calling thread (the same value tools such as ps show); unique
// among the threads alive on the machine.
std::uint32_t GetCurrentThreadId();

std::uint32_t GetCurrentProcessId();

}  // namespace platform
