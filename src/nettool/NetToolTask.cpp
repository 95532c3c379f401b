/*
 * Keeps the target, the completion and the caller's value for Target and Complete.
 */
#include "nettool/NetToolTask.h"

#include <utility>

CNetToolTask::CNetToolTask(std::string target, NetToolCompletion completion, void* userData)
    : target_(std::move(target)), completion_(completion), userData_(userData)
{
}
