#pragma once

#include "deployment/DnsSwitches.h"
#include "deployment/SourceFaults.h"

#include <json/value.h>

#include <map>
#include <mutex>
#include <set>
#include <string>

namespace deployment {

// The live fault switches, read by the servers' threads for every chunk they send and
// changed by the control endpoint or the test fixture.
class SwitchBoard {
public:
    // Only these sources take switches; naming another one is an error (a typo would
    // otherwise silently test nothing).
    explicit SwitchBoard(std::set<std::string> knownSources);

    SourceFaults Faults(const std::string& source) const;
    void SetFaults(const std::string& source, const SourceFaults& faults);
    DnsSwitches Dns() const;
    void SetDns(const DnsSwitches& switches);

    // {"sources": {name: switches, ...}, "dns": switches}; sources without faults are left out.
    Json::Value ToJson() const;
    // Applies such an object: each named source gets exactly the switches given ({} clears).
    // Validates everything before changing anything; throws std::invalid_argument.
    void Apply(const Json::Value& json);

private:
    void RequireKnown(const std::string& source) const;

    const std::set<std::string> knownSources_;
    mutable std::mutex mutex_;
    std::map<std::string, SourceFaults> faults_;
    DnsSwitches dns_;
};

}  // namespace deployment
