#pragma once

#include <chrono>
#include <functional>

namespace testsupport {

// Runs the calling thread's messages, and so the main-thread tasks, until `done` holds or
// `timeout` passes on the real clock. `done` is checked after every message, so a test can
// stop right after the step it waits for, before later messages run. `whenIdle` runs each
// time the queue is empty.
bool PumpMessagesUntil(const std::function<bool()>& done,
                       std::chrono::milliseconds timeout = std::chrono::seconds(60),
                       const std::function<void()>& whenIdle = {});

// Runs the messages for a while, for checks that something does not happen.
void PumpMessagesFor(std::chrono::milliseconds duration, const std::function<void()>& whenIdle = {});

}  // namespace testsupport
