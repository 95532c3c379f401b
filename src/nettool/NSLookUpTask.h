#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "nettool/NetToolTask.h"
#include "util/DeploymentData.h"

// Resolves the target to its IPv4 addresses by asking name servers directly. Completes with 0
// and the addresses in answer order joined by ";" (empty when the answer held only aliases),
// or with -1 and empty text when no server answered.
class CNSLookUpTask : public CNetToolTask {
public:
    // `servers`: dotted addresses joined by ";", asked in order; when empty, the public
    // resolvers of `nameServers` are asked instead. Every server is asked on its port.
    CNSLookUpTask(std::string target, std::string servers, const NameServerSettings& nameServers,
                  NetToolCompletion completion, void* userData);

    void Run(const StopCheck& stopRequested) override;

private:
    std::vector<std::string> servers_;
    std::uint16_t port_;
};
