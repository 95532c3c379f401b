#pragma once

#include "thread/MainThreadTaskBase.h"
#include "thread/RefPtr.h"

// The main thread's task queue, drained by a hidden message-only window whenever a registered
// message wakes it. Workers post; only the main thread runs tasks.

using MainThreadTaskRunner = void (*)(const CRefPtr<MainThreadTaskBase>& task);

// The runner every poster uses: runs the task.
void RunTask(const CRefPtr<MainThreadTaskBase>& task);

// Any thread. Queues the task behind the earlier ones; it runs once on the main thread. Tasks
// posted before InitMainThreadDispatcher wait for it; tasks posted after
// ShutdownMainThreadDispatcher are released at once without running.
void PostToMainThread(MainThreadTaskRunner runner, const CRefPtr<MainThreadTaskBase>& task);

// Main thread, at start-up: creates the hidden window; a second call does nothing.
void InitMainThreadDispatcher();

// Main thread, at exit: releases every queued task without running it and destroys the window.
void ShutdownMainThreadDispatcher();
