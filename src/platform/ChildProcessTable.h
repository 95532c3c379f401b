#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace platform {

// What is known about a process this program started; shared by its handles and by the thread
// that reaps it.
struct ChildExitState {
    std::mutex mutex;
    std::condition_variable ended;
    bool hasEnded = false;
    std::uint32_t exitCode = 0;
    std::optional<std::uint32_t> terminateCode;
};

// The processes this program started and has not reaped yet. Each is reaped by a thread of its
// own as soon as it ends, so none stays a zombie however its handles are used, and opening one
// by id while it is listed shares its exit status. The one instance lives until the process
// ends, past its exit handlers, since a reaper thread may outlive them; any thread may call it.
class ChildProcessTable {
public:
    static ChildProcessTable& Instance();

    // Lists a process just started and starts its reaper.
    std::shared_ptr<ChildExitState> Watch(int processId);

    std::shared_ptr<ChildExitState> Find(int processId);

private:
    void Remove(int processId, const ChildExitState* state);

    std::mutex mutex_;
    std::map<int, std::shared_ptr<ChildExitState>> children_;
};

}  // namespace platform
