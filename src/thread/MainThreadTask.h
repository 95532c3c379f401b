#pragma once

#include <tuple>

#include "thread/MainThreadTaskBase.h"

// A plain function and copies of its arguments, called on the main thread. Each argument is
// stored as its Stored type and handed over as its Passed type (a stored string as a constant
// reference to it), so the call sees values that live as long as the task.
template <typename Signature, typename... Stored>
class MainThreadFunctionTask;

template <typename... Passed, typename... Stored>
class MainThreadFunctionTask<void(Passed...), Stored...> : public MainThreadTaskBase {
    static_assert(sizeof...(Passed) == sizeof...(Stored), "one stored type per passed type");

public:
    using Function = void (*)(Passed...);

    MainThreadFunctionTask(Function function, Passed... arguments)
        : function_(function), arguments_(arguments...)
    {
    }

    void Run() override
    {
        std::apply([this](const Stored&... arguments) { function_(arguments...); }, arguments_);
    }

private:
    Function function_;
    std::tuple<Stored...> arguments_;
};

// The task shapes the program posts, each named by its (stored, passed) type pairs.
template <typename S1, typename P1, typename S2, typename P2>
using MainThreadTask2 = MainThreadFunctionTask<void(P1, P2), S1, S2>;

template <typename S1, typename P1, typename S2, typename P2, typename S3, typename P3>
using MainThreadTask3 = MainThreadFunctionTask<void(P1, P2, P3), S1, S2, S3>;

template <typename S1, typename P1, typename S2, typename P2, typename S3, typename P3, typename S4, typename P4>
using MainThreadTask4 = MainThreadFunctionTask<void(P1, P2, P3, P4), S1, S2, S3, S4>;
