/*
 * Keeps the fault switches per source and the DNS switches behind one mutex and hands out copies,
 * so readers never hold the lock while they use them. Only names from the fixed known set can be
 * changed, and that is checked before the lock is taken.
 */
#include "deployment/SwitchBoard.h"

#include "deployment/JsonFields.h"

#include <stdexcept>
#include <utility>

namespace deployment {

SwitchBoard::SwitchBoard(std::set<std::string> knownSources) : knownSources_(std::move(knownSources)) {}

void SwitchBoard::RequireKnown(const std::string& source) const
{
    if (!knownSources_.contains(source)) {
        throw std::invalid_argument("unknown source \"" + source + "\"");
    }
}

SourceFaults SwitchBoard::Faults(const std::string& source) const
{
    std::lock_guard lock(mutex_);
    const auto found = faults_.find(source);
    // A source that was never switched reads as default SourceFaults.
    return found == faults_.end() ? SourceFaults{} : found->second;
}

void SwitchBoard::SetFaults(const std::string& source, const SourceFaults& faults)
{
    RequireKnown(source);
    std::lock_guard lock(mutex_);
    faults_[source] = faults;
}

DnsSwitches SwitchBoard::Dns() const
{
    std::lock_guard lock(mutex_);
    return dns_;
}

void SwitchBoard::SetDns(const DnsSwitches& switches)
{
    std::lock_guard lock(mutex_);
    dns_ = switches;
}

Json::Value SwitchBoard::ToJson() const
{
    std::lock_guard lock(mutex_);
    Json::Value json(Json::objectValue);
    json["sources"] = Json::objectValue;
    // Sources whose switches come out empty are left out here, though they stay in faults_.
    for (const auto& [source, faults] : faults_) {
        auto switches = faults.ToJson();
        if (!switches.empty()) {
            json["sources"][source] = switches;
        }
    }
    json["dns"] = dns_.ToJson();
    return json;
}

void SwitchBoard::Apply(const Json::Value& json)
{
    RequireObjectWithKeys(json, "switches", {"sources", "dns"});
    // Every name and value is parsed into `changed` and `dns` before the lock is taken. A throw
    // from any of them leaves the board as it was, and sources not named keep their current
    // switches.
    std::map<std::string, SourceFaults> changed;
    if (json.isMember("sources")) {
        const auto& sources = json["sources"];
        if (!sources.isObject()) {
            throw std::invalid_argument("\"sources\" must be an object of source names");
        }
        for (const auto& name : sources.getMemberNames()) {
            RequireKnown(name);
            changed[name] = SourceFaults::FromJson(sources[name]);
        }
    }
    const bool dnsGiven = json.isMember("dns");
    const auto dns = dnsGiven ? DnsSwitches::FromJson(json["dns"]) : DnsSwitches{};

    std::lock_guard lock(mutex_);
    for (const auto& [name, faults] : changed) {
        faults_[name] = faults;
    }
    // Without a "dns" member the DNS switches are not touched.
    if (dnsGiven) {
        dns_ = dns;
    }
}

}  // namespace deployment
