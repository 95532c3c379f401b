#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

// What AnswerVerifier found in a configuration answer: the first check that failed, in the
// order they run, or Verified.
enum class AnswerCheck {
    Verified,
    TooLarge,                   // more than AnswerVerifier::kMaxAnswerBytes
    NoSignatureSection,         // no line that is exactly "[Signature]": an unsigned answer
    MalformedSignatureSection,  // see SignatureSection
    UnknownKeyId,               // signed by a key the program does not trust
    BadSignature,               // the signed part is not what the key signed
    NoPublishSection,           // signed, but neither Expires= nor Serial= in [Publish]
    MalformedPublishSection,    // one of them missing, or not in its form
    Expired,                    // now is at or past Expires
};

// Words for the log: "no signature section", "bad signature", ...
const char* AnswerCheckName(AnswerCheck check);

// The outcome of one verification; a plain value for its caller.
struct AnswerVerification {
    AnswerCheck check = AnswerCheck::NoSignatureSection;
    std::string detail;  // what exactly was wrong, for the log; empty when verified

    // The answer's bytes before the "[Signature]" line, only when Verified: the configuration
    // is read from these and from nothing else.
    std::string signedPart;
    std::string keyId;                                // as the answer names it, once its section parsed
    std::optional<std::uint64_t> serial;              // once [Publish] was read from signed bytes
    std::optional<std::chrono::sys_seconds> expires;  // likewise

    bool Verified() const { return check == AnswerCheck::Verified; }
    // The check's name and the detail: "unknown key id: 0123456789abcdef is not trusted".
    std::string Describe() const;
};
