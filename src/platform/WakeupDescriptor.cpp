#include "platform/WakeupDescriptor.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

namespace platform {

WakeupDescriptor::WakeupDescriptor() : descriptor_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    if (descriptor_ < 0) {
        throw std::system_error(errno, std::generic_category(), "eventfd");
    }
}

WakeupDescriptor::~WakeupDescriptor()
{
    ::close(descriptor_);
}

void WakeupDescriptor::Signal()
{
    const std::uint64_t one = 1;
    // Only a counter at its maximum refuses the write, and it is readable then anyway.
    [[maybe_unused]] const auto written = ::write(descriptor_, &one, sizeof one);
}

bool WakeupDescriptor::Drain()
{
    std::uint64_t count = 0;
    return ::read(descriptor_, &count, sizeof count) == static_cast<ssize_t>(sizeof count);
}

}  // namespace platform
