/*
 * Checks a configuration answer step by step and stops at the first failed check, recording which
 * check it was and a short detail in an AnswerVerification. Verify measures the size, finds and
 * parses the [Signature] section, looks up its key id, verifies the signature over every byte
 * before that section, then reads Expires= and Serial= through ReadPublish and compares Expires
 * with now. Fields filled before a failure stay in the result, so a caller still sees the key id
 * or Publish values reached.
 */
#include "util/AnswerVerifier.h"

#include <charconv>
#include <string>

#include "platform/ProfileFile.h"
#include "platform/TextConversion.h"
#include "util/SignatureSection.h"
#include "util/UtcTimestamp.h"

namespace {

// The digit count of 2^64 - 1 (18446744073709551615); a longer run cannot fit, and a 20-digit
// value above it is refused by from_chars with result_out_of_range.
constexpr std::size_t kMaxSerialDigits = 20;

struct Failure {
    AnswerCheck check;
    std::string detail;
};

// Sets only check and detail, keeping whatever Verify has already filled in.
AnswerVerification Failed(AnswerVerification result, Failure failure)
{
    result.check = failure.check;
    result.detail = std::move(failure.detail);
    return result;
}

std::optional<std::uint64_t> ParseSerial(std::string_view text)
{
    // Only plain decimal digits pass: signs, blanks and the empty text are refused before
    // from_chars; leading zeros are allowed, so "007" gives 7.
    if (text.empty() || text.size() > kMaxSerialDigits || text.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    std::uint64_t serial = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), serial);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return serial;
}

// Reads [Publish] as the installer reads the rest of the configuration, so both agree on
// which line counts; fills in `result`'s expires and serial.
std::optional<Failure> ReadPublish(std::string_view signedPart, AnswerVerification& result)
{
    const platform::ProfileFile file = platform::ProfileFile::Parse(signedPart);
    const std::optional<std::wstring> expires = file.Value(L"Publish", L"Expires");
    const std::optional<std::wstring> serial = file.Value(L"Publish", L"Serial");
    // Neither key means no [Publish] at all; exactly one missing means a half-written section,
    // which gets the other failure kind.
    if (!expires && !serial) {
        return Failure{AnswerCheck::NoPublishSection, "the signed part has no [Publish] Expires= or Serial="};
    }
    if (!expires || !serial) {
        return Failure{AnswerCheck::MalformedPublishSection, expires ? "[Publish] has no Serial=" : "[Publish] has no Expires="};
    }
    result.expires = UtcTimestamp::Parse(platform::WideToUtf8(*expires));
    if (!result.expires) {
        // The echoed value is cut to 40 characters so an odd line cannot swell the detail.
        return Failure{AnswerCheck::MalformedPublishSection,
                       "Expires= is not UTC as 2026-12-20T14:00:00Z: " + platform::WideToUtf8(expires->substr(0, 40))};
    }
    result.serial = ParseSerial(platform::WideToUtf8(*serial));
    if (!result.serial) {
        return Failure{AnswerCheck::MalformedPublishSection,
                       "Serial= is not a number below 2^64: " + platform::WideToUtf8(serial->substr(0, 40))};
    }
    return std::nullopt;
}

}  // namespace

AnswerVerifier::AnswerVerifier(PublisherKeySet keys) : keys_(std::move(keys)) {}

std::string AnswerVerifier::TrustedKeyIds() const
{
    std::string ids = "trusted:";
    for (const PublisherKey& key : keys_.Keys()) {
        ids += " " + key.KeyId();
    }
    return ids;
}

AnswerVerification AnswerVerifier::Verify(std::string_view answer, std::chrono::sys_seconds now) const
{
    AnswerVerification result;
    // Checked before anything scans the text, so an oversized answer is refused unread.
    if (answer.size() > kMaxAnswerBytes) {
        return Failed(std::move(result), {AnswerCheck::TooLarge, std::to_string(answer.size()) + " bytes"});
    }
    const std::optional<std::size_t> start = SignatureSection::FindStart(answer);
    if (!start) {
        return Failed(std::move(result), {AnswerCheck::NoSignatureSection, "no line is exactly [Signature]"});
    }
    std::string error;
    const std::optional<SignatureSection> section = SignatureSection::Parse(answer.substr(*start), error);
    if (!section) {
        return Failed(std::move(result), {AnswerCheck::MalformedSignatureSection, error});
    }
    // Recorded before the trust check so an UnknownKeyId result still names the key.
    result.keyId = section->keyId;
    const PublisherKey* key = keys_.Find(section->keyId);
    if (key == nullptr) {
        return Failed(std::move(result), {AnswerCheck::UnknownKeyId, section->keyId + " is not trusted (" + TrustedKeyIds() + ")"});
    }
    // The signed part is every byte before the [Signature] line, exactly as received.
    const std::string_view signedPart = answer.substr(0, *start);
    if (!key->Verifies(signedPart, section->signature)) {
        return Failed(std::move(result), {AnswerCheck::BadSignature, "the signed part is not what key " + key->KeyId() + " signed"});
    }
    // [Publish] is read only after the signature holds, so no value is taken from unsigned text.
    if (std::optional<Failure> failure = ReadPublish(signedPart, result)) {
        return Failed(std::move(result), std::move(*failure));
    }
    // An answer is already expired at the very second Expires names.
    if (now >= *result.expires) {
        return Failed(std::move(result), {AnswerCheck::Expired, "it expired at " + UtcTimestamp::Format(*result.expires)});
    }
    result.check = AnswerCheck::Verified;
    // Copied out only on success, since the view points into the caller's buffer.
    result.signedPart = std::string(signedPart);
    return result;
}
