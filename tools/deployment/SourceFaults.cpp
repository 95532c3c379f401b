/*
 * Reads one source's fault switches from a JSON object and writes them back as JSON. FromJson
 * rejects unknown keys first and then reads only the keys present, so absent switches keep the
 * struct defaults. ToJson emits only the switches that differ from their off values, so a default
 * SourceFaults gives an empty object.
 */
#include "deployment/SourceFaults.h"

#include <algorithm>
#include <iterator>

#include "deployment/JsonFields.h"

#include <stdexcept>
#include <string_view>
#include <utility>

namespace deployment {
namespace {

// Names as written in "config_encoding"; both lookups below scan this one table.
constexpr std::pair<ConfigEncoding, std::string_view> kConfigEncodingNames[] = {
    {ConfigEncoding::Utf8, "utf8"}, {ConfigEncoding::Utf8Bom, "utf8-bom"}, {ConfigEncoding::Utf16LeBom, "utf16le-bom"}};

ConfigEncoding ConfigEncodingNamed(const std::string& name)
{
    for (const auto& [encoding, encodingName] : kConfigEncodingNames) {
        if (encodingName == name) {
            return encoding;
        }
    }
    throw std::invalid_argument("\"config_encoding\" must be \"utf8\", \"utf8-bom\" or \"utf16le-bom\", not \"" + name +
                                "\"");
}

std::string_view ConfigEncodingName(ConfigEncoding encoding)
{
    for (const auto& [known, name] : kConfigEncodingNames) {
        if (known == encoding) {
            return name;
        }
    }
    // Each enumerator is in the table, so this empty result is reached only by a value outside
    // them.
    return {};
}

}  // namespace

SourceFaults SourceFaults::FromJson(const Json::Value& json)
{
    // This key list must grow with every new switch, or FromJson rejects the new key.
    RequireObjectWithKeys(
        json, "source switches",
        {"rate_limit", "source_rate_limit", "stall_after", "drop_after", "status", "redirect", "ignore_ranges",
         "length_delta", "range_shift", "range_extra", "interim_status", "lower_case_fields",
         "config_answer", "config_size", "config_encoding", "no_length", "config_attack", "package_twin", "lie"});
    SourceFaults faults;
    if (json.isMember("rate_limit")) {
        faults.rateLimit = ReadUnsigned(json, "rate_limit");
    }
    if (json.isMember("source_rate_limit")) {
        faults.sourceRateLimit = ReadUnsigned(json, "source_rate_limit");
    }
    if (json.isMember("stall_after")) {
        faults.stallAfter = ReadUnsigned(json, "stall_after");
    }
    if (json.isMember("drop_after")) {
        faults.dropAfter = ReadUnsigned(json, "drop_after");
    }
    if (json.isMember("status")) {
        // status must lie within 100..599, the three-digit HTTP codes.
        faults.status = static_cast<int>(ReadUnsignedInRange(json, "status", 100, 599));
    }
    if (json.isMember("redirect")) {
        faults.redirect = ReadString(json, "redirect");
    }
    if (json.isMember("ignore_ranges")) {
        faults.ignoreRanges = ReadBool(json, "ignore_ranges");
    }
    if (json.isMember("length_delta")) {
        faults.lengthDelta = ReadSigned(json, "length_delta");
    }
    if (json.isMember("range_shift")) {
        faults.rangeShift = ReadUnsigned(json, "range_shift");
    }
    if (json.isMember("range_extra")) {
        faults.rangeExtra = ReadUnsigned(json, "range_extra");
    }
    if (json.isMember("interim_status")) {
        faults.interimStatus = static_cast<int>(ReadUnsigned(json, "interim_status"));
    }
    if (json.isMember("lower_case_fields")) {
        faults.lowerCaseFields = ReadBool(json, "lower_case_fields");
    }
    if (json.isMember("no_length")) {
        faults.noLength = ReadBool(json, "no_length");
    }
    if (json.isMember("config_answer")) {
        faults.configAnswer = ReadString(json, "config_answer");
    }
    if (json.isMember("config_size")) {
        faults.configSize = ReadUnsigned(json, "config_size");
    }
    if (json.isMember("config_encoding")) {
        // An unknown encoding name throws std::invalid_argument from ConfigEncodingNamed.
        faults.configEncoding = ConfigEncodingNamed(ReadString(json, "config_encoding"));
    }
    if (json.isMember("config_attack")) {
        faults.configAttack = ReadString(json, "config_attack");
        // An empty attack is accepted and means the honest answer; any other value must appear in
        // kConfigAttacks.
        if (!faults.configAttack.empty() && std::find(std::begin(kConfigAttacks), std::end(kConfigAttacks),
                                                      faults.configAttack) == std::end(kConfigAttacks)) {
            throw std::invalid_argument("\"config_attack\" must be one of tamper, strip_signature, foreign_key, "
                                        "forged_key_id, expired, old_serial, not \"" +
                                        faults.configAttack + "\"");
        }
    }
    if (json.isMember("package_twin")) {
        faults.packageTwin = ReadBool(json, "package_twin");
    }
    if (json.isMember("lie")) {
        const Json::Value& lie = json["lie"];
        RequireObjectWithKeys(lie, "\"lie\"", {"from", "every"});
        // Exactly one of the two keys is allowed: equal isMember results cover both the
        // both-present and the neither-present case, and both throw.
        if (lie.isMember("from") == lie.isMember("every")) {
            throw std::invalid_argument("\"lie\" takes one of \"from\" and \"every\"");
        }
        faults.lie = LieRule{};
        if (lie.isMember("from")) {
            faults.lie->from = ReadUnsigned(lie, "from");
        } else {
            // every must be at least 1; ToJson tells the two forms apart by every being nonzero,
            // and this bound keeps that true for the every form.
            faults.lie->every = ReadUnsignedInRange(lie, "every", 1, UINT32_MAX);
        }
    }
    return faults;
}

Json::Value SourceFaults::ToJson() const
{
    Json::Value json(Json::objectValue);
    // Zero, false and empty mean off, so they are left out.
    if (rateLimit != 0) {
        json["rate_limit"] = Json::UInt64(rateLimit);
    }
    if (sourceRateLimit != 0) {
        json["source_rate_limit"] = Json::UInt64(sourceRateLimit);
    }
    // Optional counts are written whenever they are set, even at 0, since stalling after 0 bytes
    // differs from not stalling.
    if (stallAfter) {
        json["stall_after"] = Json::UInt64(*stallAfter);
    }
    if (dropAfter) {
        json["drop_after"] = Json::UInt64(*dropAfter);
    }
    if (status != 0) {
        json["status"] = status;
    }
    if (!redirect.empty()) {
        json["redirect"] = redirect;
    }
    if (ignoreRanges) {
        json["ignore_ranges"] = true;
    }
    if (lengthDelta != 0) {
        json["length_delta"] = Json::Int64(lengthDelta);
    }
    if (rangeShift != 0) {
        json["range_shift"] = Json::UInt64(rangeShift);
    }
    if (rangeExtra != 0) {
        json["range_extra"] = Json::UInt64(rangeExtra);
    }
    if (interimStatus != 0) {
        json["interim_status"] = interimStatus;
    }
    if (lowerCaseFields) {
        json["lower_case_fields"] = true;
    }
    if (noLength) {
        json["no_length"] = true;
    }
    // A set config_answer is written even when it is an empty string.
    if (configAnswer) {
        json["config_answer"] = *configAnswer;
    }
    if (configSize) {
        json["config_size"] = Json::UInt64(*configSize);
    }
    // Utf8 is the default and is left out.
    if (configEncoding != ConfigEncoding::Utf8) {
        json["config_encoding"] = std::string(ConfigEncodingName(configEncoding));
    }
    if (!configAttack.empty()) {
        json["config_attack"] = configAttack;
    }
    if (packageTwin) {
        json["package_twin"] = true;
    }
    if (lie) {
        json["lie"] = Json::Value(Json::objectValue);
        // A nonzero every picks the every form; otherwise from is written, including from 0.
        if (lie->every != 0) {
            json["lie"]["every"] = Json::UInt64(lie->every);
        } else {
            json["lie"]["from"] = Json::UInt64(lie->from);
        }
    }
    return json;
}

}  // namespace deployment
