/*
 * Parses and prints the DNS switches. Each Mode is turned to and from its snake_case name through
 * the single table kModeNames, which both directions read.
 */
#include "deployment/DnsSwitches.h"

#include "deployment/JsonFields.h"

#include <array>
#include <stdexcept>
#include <utility>

namespace deployment {
namespace {

using Mode = DnsSwitches::Mode;

// A new Mode needs an entry here and a larger array size. Otherwise ModeFromName refuses its name
// and ModeName prints it as "answer".
constexpr std::array<std::pair<Mode, const char*>, 8> kModeNames{{
    {Mode::Answer, "answer"},
    {Mode::Silent, "silent"},
    {Mode::WrongId, "wrong_id"},
    {Mode::Truncated, "truncated"},
    {Mode::Malformed, "malformed"},
    {Mode::Error, "error"},
    {Mode::Cname, "cname"},
    {Mode::CompressionLoop, "compression_loop"},
}};

Mode ModeFromName(const std::string& name)
{
    for (const auto& [mode, modeName] : kModeNames) {
        if (name == modeName) {
            return mode;
        }
    }
    throw std::invalid_argument("unknown DNS mode \"" + name + "\"");
}

}  // namespace

DnsSwitches DnsSwitches::FromJson(const Json::Value& json)
{
    // Absent keys keep the struct defaults: mode answer, rcode 2, cname_chain 2.
    RequireObjectWithKeys(json, "DNS switches", {"mode", "rcode", "cname_chain"});
    DnsSwitches switches;
    if (json.isMember("mode")) {
        switches.mode = ModeFromName(ReadString(json, "mode"));
    }
    if (json.isMember("rcode")) {
        // Limited to 0 to 15 because the reply carries it in a 4-bit response-code field.
        switches.rcode = static_cast<int>(ReadUnsignedInRange(json, "rcode", 0, 15));
    }
    if (json.isMember("cname_chain")) {
        // The chain takes 1 to 8 aliases; the responder writes one CNAME record for each.
        switches.cnameChain = static_cast<int>(ReadUnsignedInRange(json, "cname_chain", 1, 8));
    }
    return switches;
}

Json::Value DnsSwitches::ToJson() const
{
    Json::Value json(Json::objectValue);
    json["mode"] = ModeName(mode);
    json["rcode"] = rcode;
    json["cname_chain"] = cnameChain;
    return json;
}

std::string DnsSwitches::ModeName(Mode mode)
{
    for (const auto& [candidate, name] : kModeNames) {
        if (candidate == mode) {
            return name;
        }
    }
    // Only a Mode value missing from kModeNames reaches this line.
    return "answer";
}

}  // namespace deployment
