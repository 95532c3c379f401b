/*
 * Maps each watched process id to a shared exit state; a detached reaper thread per child waits
 * for its exit, unlists it, records the code and wakes waiters on the state's condition variable.
 */
#include "platform/ChildProcessTable.h"

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

namespace platform {

namespace {

constexpr std::uint32_t kExitStatusOfSignalBase = 128;

// Normal exit keeps its status; SIGKILL with a recorded terminateCode reports that code; other
// signals give 128 plus the signal, so SIGTERM (15) gives 143.
std::uint32_t ExitCodeFromStatus(int status, const std::optional<std::uint32_t>& terminateCode)
{
    if (WIFEXITED(status)) {
        return static_cast<std::uint32_t>(WEXITSTATUS(status));
    }
    if (WTERMSIG(status) == SIGKILL && terminateCode) {
        return *terminateCode;
    }
    return kExitStatusOfSignalBase + static_cast<std::uint32_t>(WTERMSIG(status));
}

}  // namespace

ChildProcessTable& ChildProcessTable::Instance()
{
    // Never destroyed: detached reaper threads may still use it while the exit handlers run.
    static ChildProcessTable* const table = new ChildProcessTable;
    return *table;
}

std::shared_ptr<ChildExitState> ChildProcessTable::Watch(int processId)
{
    auto state = std::make_shared<ChildExitState>();
    {
        std::lock_guard lock(mutex_);
        // Listed before the reaper starts, so Find sees the child at once.
        children_[processId] = state;
    }
    std::thread([this, processId, state] {
        int status = 0;
        while (::waitpid(processId, &status, 0) < 0 && errno == EINTR) {
        }
        // The lambda's own copy of the pointer keeps the state alive after it is unlisted.
        Remove(processId, state.get());
        std::lock_guard lock(state->mutex);
        state->exitCode = ExitCodeFromStatus(status, state->terminateCode);
        state->hasEnded = true;
        state->ended.notify_all();
    }).detach();
    return state;
}

std::shared_ptr<ChildExitState> ChildProcessTable::Find(int processId)
{
    std::lock_guard lock(mutex_);
    const auto found = children_.find(processId);
    return found == children_.end() ? nullptr : found->second;
}

void ChildProcessTable::Remove(int processId, const ChildExitState* state)
{
    std::lock_guard lock(mutex_);
    const auto found = children_.find(processId);
    // Erases only this very state's entry, so a reused id that was watched again keeps its own.
    if (found != children_.end() && found->second.get() == state) {
        children_.erase(found);
    }
}

}  // namespace platform
