/*
 * Builds a signed answer. Any old signature section is cut off, and the rest is parsed as a
 * profile file that must serialize back to the same bytes. Then [Publish] Expires and Serial are
 * set, and a signature over everything before it is appended in the configuration's own line
 * ending.
 */
#include "sign/AnswerSigner.h"

#include "platform/ProfileFile.h"
#include "platform/TextConversion.h"
#include "util/AnswerVerifier.h"
#include "util/SignatureSection.h"
#include "util/UtcTimestamp.h"

namespace sign {
namespace {

// The line end the configuration uses, by its first line; CRLF for one without any, as the
// update servers write theirs.
std::string_view LineEndOf(std::string_view text)
{
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) {
        return "\r\n";
    }
    // A "\r" before the first "\n" picks CRLF: "a=1\r\nb=2\n" gives "\r\n".
    return end > 0 && text[end - 1] == '\r' ? "\r\n" : "\n";
}

}  // namespace

std::optional<std::string> AnswerSigner::Sign(std::string_view config, const SigningKey& key,
                                              std::chrono::sys_seconds expires, std::uint64_t serial, std::string& error)
{
    const std::string_view configuration = config.substr(0, SignatureSection::FindStart(config).value_or(config.size()));
    platform::ProfileFile file = platform::ProfileFile::Parse(configuration);
    // The round trip checks that parsing lost nothing. A file that does not come back byte for
    // byte, or is UTF-16, is refused.
    if (file.Encoding() == platform::ProfileEncoding::Utf16LeWithBom || file.Serialize() != configuration) {
        error = "the configuration is not UTF-8 text (signed answers are UTF-8, with or without a byte-order mark)";
        return std::nullopt;
    }
    file.SetValue(L"Publish", L"Expires", platform::Utf8ToWide(UtcTimestamp::Format(expires)));
    file.SetValue(L"Publish", L"Serial", std::to_wstring(serial));
    std::string answer = file.Serialize();
    const std::string_view lineEnd = LineEndOf(answer);
    // The signature section must start on a line of its own, so a missing final line end is added.
    if (!answer.empty() && !answer.ends_with('\n')) {
        answer += lineEnd;
    }
    // A last line "[Signature]\r" becomes a signature line once it gets its end.
    if (SignatureSection::FindStart(answer)) {
        error = "the configuration has a line that reads as [Signature]";
        return std::nullopt;
    }
    answer += SignatureSection{key.KeyId(), key.Sign(answer)}.Text(lineEnd);
    // The size check comes after signing because the signature section adds to the size.
    if (answer.size() > AnswerVerifier::kMaxAnswerBytes) {
        error = "the signed answer would be larger than the installer reads (" +
                std::to_string(AnswerVerifier::kMaxAnswerBytes) + " bytes)";
        return std::nullopt;
    }
    return answer;
}

}  // namespace sign
