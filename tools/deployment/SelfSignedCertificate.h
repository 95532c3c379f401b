#pragma once

#include <string>
#include <vector>

namespace deployment {

// A certificate and its key, made at start, for the TLS sources. Clients of the deployment
// do not verify the chain; those that check the host name find every served name here.
struct SelfSignedCertificate {
    std::string certificatePem;
    std::string privateKeyPem;

    static SelfSignedCertificate Make(const std::vector<std::string>& dnsNames,
                                      const std::vector<std::string>& addresses);
};

}  // namespace deployment
