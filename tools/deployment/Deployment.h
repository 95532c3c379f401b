#pragma once

#include "deployment/DeploymentInfo.h"
#include "deployment/DeploymentOptions.h"
#include "deployment/DnsSwitches.h"
#include "deployment/SourceFaults.h"

#include <memory>
#include <string>

namespace deployment {

// The whole local deployment, running on its own threads from construction until Stop() or
// destruction: the sources (update hosts, download host, mirrors, CDN; HTTP and TLS), the
// log collection server, the DNS server and the control endpoint. Construction throws
// (std::runtime_error, std::invalid_argument) when anything cannot be set up, for example
// an address outside 127.0.0.0/8 or a port in use.
class Deployment {
public:
    explicit Deployment(const DeploymentOptions& options);
    ~Deployment();
    Deployment(const Deployment&) = delete;
    Deployment& operator=(const Deployment&) = delete;

    const DeploymentInfo& Info() const;

    // Responses in flight are cut; each still gets its request log line. Idempotent.
    void Stop();

    // Replace a source's switches (the names are those of Info().sourceUrls).
    void SetFaults(const std::string& source, const SourceFaults& faults);
    void SetDnsSwitches(const DnsSwitches& switches);

private:
    struct Running;
    DeploymentInfo info_;
    std::unique_ptr<Running> running_;
};

}  // namespace deployment
