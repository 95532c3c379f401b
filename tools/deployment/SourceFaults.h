#pragma once

#include <json/value.h>

#include <cstdint>
#include <optional>
#include <string>

#include "deployment/LyingContent.h"

namespace deployment {

// How the configuration answer's bytes are written.
enum class ConfigEncoding { Utf8, Utf8Bom, Utf16LeBom };

// The fault switches of one source. They apply to every response of the source, and the
// byte counts to the body of each response. A switch set while a response is being sent
// takes effect from its next chunk on (so clearing "stall_after" resumes a stalled body).
struct SourceFaults {
    std::uint64_t rateLimit = 0;              // "rate_limit": bytes per second per connection
    std::uint64_t sourceRateLimit = 0;        // "source_rate_limit": bytes per second, all connections
    std::optional<std::uint64_t> stallAfter;  // "stall_after": hold the connection after N bytes
    std::optional<std::uint64_t> dropAfter;   // "drop_after": close the connection after N bytes
    int status = 0;                           // "status": answer every request with this status
    std::string redirect;                     // "redirect": 302 to this source (or absolute URL)
    bool ignoreRanges = false;                // "ignore_ranges": 200 with the whole file
    std::int64_t lengthDelta = 0;             // "length_delta": Content-Length off by this much
    std::uint64_t rangeShift = 0;             // "range_shift": serve a range this many bytes later
    std::uint64_t rangeExtra = 0;             // "range_extra": serve a range this many bytes longer
    int interimStatus = 0;                    // "interim_status": a 1xx answer before the real one
    bool lowerCaseFields = false;             // "lower_case_fields": field names as HTTP/2 sends them
    bool noLength = false;                    // "no_length": no Content-Length; the close ends the body
    // The configuration answer ("/tvminiinstall.txt") only:
    std::optional<std::string> configAnswer;           // "config_answer": these bytes instead of the configuration
    std::optional<std::uint64_t> configSize;           // "config_size": padded (or cut) to this many bytes
    ConfigEncoding configEncoding = ConfigEncoding::Utf8;  // "config_encoding": "utf8", "utf8-bom", "utf16le-bom"
    // "config_attack": the signed answer as an attacker on the path would change it, one of
    // kConfigAttacks (see tools/README.md); empty: the honest answer.
    std::string configAttack;
    bool packageTwin = false;  // "package_twin": the package's collision twin (same MD5 and size)
    // "lie": {"from": N} or {"every": N}: the package with wrong bytes of the right length.
    std::optional<LieRule> lie;

    static constexpr const char* kConfigAttacks[] = {"tamper",  "strip_signature", "foreign_key",
                                                     "forged_key_id", "expired", "old_serial"};

    // Throws std::invalid_argument on unknown keys or wrong types, so that typos show.
    static SourceFaults FromJson(const Json::Value& json);
    Json::Value ToJson() const;
};

}  // namespace deployment
