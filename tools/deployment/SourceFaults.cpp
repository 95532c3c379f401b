#include "deployment/SourceFaults.h"

#include "deployment/JsonFields.h"

namespace deployment {

SourceFaults SourceFaults::FromJson(const Json::Value& json)
{
    RequireObjectWithKeys(
        json, "source switches",
        {"rate_limit", "source_rate_limit", "stall_after", "drop_after", "status", "redirect", "ignore_ranges", "length_delta"});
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
        faults.status = static_cast<int>(ReadUnsigned(json, "status"));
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
    return faults;
}

Json::Value SourceFaults::ToJson() const
{
    Json::Value json(Json::objectValue);
    if (rateLimit != 0) {
        json["rate_limit"] = Json::UInt64(rateLimit);
    }
    if (sourceRateLimit != 0) {
        json["source_rate_limit"] = Json::UInt64(sourceRateLimit);
    }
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
    return json;
}

}  // namespace deployment
