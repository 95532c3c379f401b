#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace deployment {

// The configuration answers the deployment serves: the honest one, signed with the demo
// publisher key (tools/keys/demo-publisher-private.pem) with Expires a week ahead and the
// chosen Serial, and the answers an attacker on a path would serve instead ("config_attack"):
// a changed byte in the signed part, the signature stripped, a signature by another key, the
// same with the trusted key's id forged, an expired answer, an older serial. Made once at start;
// immutable, read from any thread.
class SignedConfig {
public:
    // `sign` false serves the configuration unsigned (an update server that does not sign yet);
    // the attacks are still those of a signed answer.
    SignedConfig(const std::string& config, bool sign, std::uint64_t serial);

    const std::string& Honest() const { return honest_; }
    // The answer under a name of SourceFaults::kConfigAttacks; the honest one for "".
    const std::string& Under(const std::string& attack) const;

private:
    std::string honest_;
    std::map<std::string, std::string> attacks_;
};

}  // namespace deployment
