/*
 * Blocks SIGINT and SIGTERM and reads them from a non-blocking signalfd that is registered as a
 * message source. The handler is called for each signal when the loop pumps the source.
 */
#include "platform/TerminationSignals.h"

#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/MessageLoop.h"

namespace platform {
namespace {

sigset_t WatchedSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

}  // namespace

TerminationSignals::TerminationSignals(std::function<void(int)> handler) : handler_(std::move(handler))
{
    const sigset_t set = WatchedSignals();
    // The signals must be blocked so that they queue for signalfd; otherwise their default action
    // would end the process.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    descriptor_ = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (descriptor_ < 0) {
        throw std::system_error(errno, std::generic_category(), "signalfd");
    }
    AddMessageSource(*this);
}

TerminationSignals::~TerminationSignals()
{
    // The source is removed before the descriptor is closed, so the loop never waits on a closed
    // descriptor.
    RemoveMessageSource(*this);
    ::close(descriptor_);
    const sigset_t set = WatchedSignals();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void TerminationSignals::Pump()
{
    signalfd_siginfo info{};
    // Reads until the non-blocking descriptor is empty, so several signals pending at one wake
    // each reach the handler.
    while (::read(descriptor_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        if (handler_) {
            handler_(static_cast<int>(info.ssi_signo));
        }
    }
}

}  // namespace platform
