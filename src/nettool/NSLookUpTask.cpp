/*
 * Runs one name lookup on the tool thread through CDnsClient and reports the joined addresses or
 * -1, unless a stop arrived.
 */
#include "nettool/NSLookUpTask.h"

#include <utility>

#include "nettool/DnsClient.h"
#include "text/StringUtils.h"

CNSLookUpTask::CNSLookUpTask(std::string target, std::string servers, const NameServerSettings& nameServers,
                             NetToolCompletion completion, void* userData)
    : CNetToolTask(std::move(target), completion, userData),
      servers_(servers.empty() ? nameServers.publicResolvers : SplitSemicolonA(servers)),
      port_(nameServers.port)
{
}

void CNSLookUpTask::Run(const StopCheck& stopRequested)
{
    const auto answer = CDnsClient::Resolve(Target(), servers_, port_, stopRequested);
    // Checked after Resolve too, so a stop that ended the lookup posts nothing rather than a
    // failure.
    if (stopRequested()) {
        return;
    }
    Complete(answer ? 0 : -1, answer ? answer->AddressText() : std::string());
}
