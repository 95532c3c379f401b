/*
 * Packs the completion and its arguments, with both texts held as std::string, into one heap task
 * that PostToMainThread has RunTask execute on the main thread.
 */
#include "nettool/NetToolCompletion.h"

#include "thread/MainThreadDispatcher.h"
#include "thread/MainThreadTask.h"

void PostNetToolCompletion(NetToolCompletion completion, int code, void* userData, const std::string& target,
                           const std::string& output)
{
    using CompletionTask = MainThreadTask4<int, int, void*, void*, std::string, const std::string&, std::string,
                                           const std::string&>;
    PostToMainThread(RunTask, new CompletionTask(completion, code, userData, target, output));
}
