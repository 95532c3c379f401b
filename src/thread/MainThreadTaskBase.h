#pragma once

#include "thread/RefThreadSafeBase.h"

// A deferred call that a worker hands to the main thread (PostToMainThread).
class MainThreadTaskBase : public CRefThreadSafeBase<MainThreadTaskBase> {
public:
    virtual void Run() = 0;
    virtual ~MainThreadTaskBase() = default;
};
