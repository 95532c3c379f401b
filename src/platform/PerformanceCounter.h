#pragma once

#include <cstdint>

// A monotonic high-resolution counter for measuring short intervals: counts advance at
// QueryPerformanceFrequency() per second and never go backwards.
namespace platform {

std::int64_t QueryPerformanceCounter();
std::int64_t QueryPerformanceFrequency();

}  // namespace platform
