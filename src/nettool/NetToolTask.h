#pragma once

#include <functional>
#include <string>

#include "nettool/NetToolCompletion.h"

// One request to the network tool thread: what to examine and whom to tell.
class CNetToolTask {
public:
    using StopCheck = std::function<bool()>;

    CNetToolTask(std::string target, NetToolCompletion completion, void* userData);
    virtual ~CNetToolTask() = default;
    CNetToolTask(const CNetToolTask&) = delete;
    CNetToolTask& operator=(const CNetToolTask&) = delete;

    // Does the work on the tool thread and posts the completion; a tool that sees
    // `stopRequested` ends early and posts nothing.
    virtual void Run(const StopCheck& stopRequested) = 0;

protected:
    const std::string& Target() const { return target_; }

    // Posts the completion with copies of the target and of `output`.
    void Complete(int code, const std::string& output) const
    {
        PostNetToolCompletion(completion_, code, userData_, target_, output);
    }

private:
    std::string target_;
    NetToolCompletion completion_;
    void* userData_;
};
