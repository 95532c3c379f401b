#pragma once

#include <cstdint>

// Milliseconds on the monotonic clock, for elapsed-time checks. The 32-bit count wraps
// after about 49.7 days; callers subtract in unsigned 32-bit arithmetic.
//
// Tests drive time-outs by freezing the count and advancing it by hand instead of sleeping.
// The frozen count is process-wide and safe to read and change from any thread.
namespace platform {

std::uint32_t GetTickCount();
std::uint64_t GetTickCount64();

// From now on both counts return `valueMs` (GetTickCount its low 32 bits; any value below
// 2^64 - 1) until advanced or released.
void FreezeTickCount(std::uint64_t valueMs);
// Moves the frozen count forward; freezes it at the real count first when it is not frozen.
void AdvanceTickCount(std::uint64_t deltaMs);
// Returns to the monotonic clock.
void UseRealTickCount();

}  // namespace platform
