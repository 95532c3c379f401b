#include "platform/TickCount.h"

#include <atomic>
#include <chrono>

namespace platform {

namespace {

// Either the real clock or a frozen value; kept in one word so readers never see a torn
// hand-over between the two.
constexpr std::uint64_t kRealClock = ~std::uint64_t{0};
std::atomic<std::uint64_t> gFrozenTick{kRealClock};

std::uint64_t RealTickCount()
{
    const auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(sinceStart).count());
}

}  // namespace

std::uint64_t GetTickCount64()
{
    const std::uint64_t frozen = gFrozenTick.load();
    return frozen == kRealClock ? RealTickCount() : frozen;
}

std::uint32_t GetTickCount()
{
    return static_cast<std::uint32_t>(GetTickCount64());
}

void FreezeTickCount(std::uint64_t valueMs)
{
    gFrozenTick.store(valueMs);
}

void AdvanceTickCount(std::uint64_t deltaMs)
{
    std::uint64_t current = gFrozenTick.load();
    std::uint64_t advanced;
    do {
        advanced = (current == kRealClock ? RealTickCount() : current) + deltaMs;
    } while (!gFrozenTick.compare_exchange_weak(current, advanced));
}

void UseRealTickCount()
{
    gFrozenTick.store(kRealClock);
}

}  // namespace platform
