#pragma once

#include <string>

// Called on the main thread with the tool's code (0: the tool ran, -1: a name lookup got no
// answer), the caller's value, the target and the tool's output text.
using NetToolCompletion = void (*)(int code, void* userData, const std::string& target, const std::string& output);

// Any thread: queues the call for the main thread with copies of both texts.
void PostNetToolCompletion(NetToolCompletion completion, int code, void* userData, const std::string& target,
                           const std::string& output);
