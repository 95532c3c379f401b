/*
 * Finds, parses and writes back the trailing signature section of a configuration answer.
 * FindStart walks the answer with LineAt, which yields each line without its LF or CRLF plus the
 * offset of the next, until a line equals kHeader. The caller hands the bytes from that offset to
 * Parse, which takes KeyId= and Ed25519= at most once each, skips blank lines and refuses any
 * other line. The signature must be the one canonical base64 spelling of 64 bytes, checked by
 * decoding and re-encoding with the same Base64 helper Text uses, so Text's output parses back to
 * the same section.
 */
#include "util/SignatureSection.h"

#include <openssl/evp.h>

#include <vector>

#include "util/PublisherKey.h"

namespace {

constexpr std::string_view kKeyIdKey = "KeyId=";
constexpr std::string_view kSignatureKey = "Ed25519=";
// 64 bytes make 22 groups of up to 3 bytes, and 4 * 22 = 88 characters; the last group holds a
// single byte, so the text ends in "==".
constexpr std::size_t kSignatureBase64Chars = 88;

// The line starting at `start` without its "\n" or "\r\n", and where the next line starts.
struct Line {
    std::string_view text;
    std::size_t next;
};

// A last line with no "\n" runs to the end and reports next as bytes.size(), which ends the
// callers' loops; for "ab\r\nc" from 0 the result is {"ab", 4}, then {"c", 5}.
Line LineAt(std::string_view bytes, std::size_t start)
{
    const std::size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) {
        return {bytes.substr(start), bytes.size()};
    }
    std::string_view text = bytes.substr(start, end - start);
    // Only one trailing "\r" is dropped, so a CRLF answer's header compares equal to kHeader while
    // "[Signature]\r\r" does not.
    if (text.ends_with('\r')) {
        text.remove_suffix(1);
    }
    return {text, end + 1};
}

bool IsBlank(std::string_view text)
{
    // An empty line counts as blank, so a section ending in one or more line ends still parses.
    return text.find_first_not_of(" \t") == std::string_view::npos;
}

bool IsKeyId(std::string_view text)
{
    // Upper-case hex is refused, so each key id has exactly one accepted spelling.
    return text.size() == PublisherKey::kKeyIdDigits &&
           text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

std::string Base64(std::string_view bytes)
{
    // EVP_EncodeBlock writes 4 characters per started 3 bytes and then a terminating NUL, hence
    // the + 1; for 64 bytes the buffer is 89 and the resize keeps the 88 characters it reports.
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                       reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// The 64 signature bytes of their canonical base64 form, which alone is accepted, so that one
// signature has one spelling.
std::optional<std::string> SignatureFromBase64(std::string_view text)
{
    if (text.size() != kSignatureBase64Chars) {
        return std::nullopt;
    }
    // EVP_DecodeBlock counts the padding as zero bytes, so 88 characters decode to 66 bytes, not
    // 64, which is why the check below is "at least 64"; invalid characters make it return a
    // negative length, which fails that check too.
    std::vector<unsigned char> decoded(text.size());
    const int length = EVP_DecodeBlock(decoded.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                       static_cast<int>(text.size()));
    if (length < static_cast<int>(PublisherKey::kSignatureBytes)) {
        return std::nullopt;
    }
    std::string signature(reinterpret_cast<const char*>(decoded.data()), PublisherKey::kSignatureBytes);
    // Re-encoding the first 64 bytes and comparing refuses every other spelling, such as non-zero
    // bits in the character before "==" or a different padding, since those decode to the same
    // bytes.
    if (Base64(signature) != text) {
        return std::nullopt;
    }
    return signature;
}

}  // namespace

// Only a whole line equal to kHeader counts, so "[Signature] " or an indented header is passed
// over; an empty answer returns nothing without entering the loop.
std::optional<std::size_t> SignatureSection::FindStart(std::string_view answer)
{
    for (std::size_t start = 0; start < answer.size();) {
        const Line line = LineAt(answer, start);
        if (line.text == kHeader) {
            return start;
        }
        start = line.next;
    }
    return std::nullopt;
}

std::optional<SignatureSection> SignatureSection::Parse(std::string_view section, std::string& error)
{
    const Line header = LineAt(section, 0);
    if (header.text != kHeader) {
        error = "the section does not start with a [Signature] line";
        return std::nullopt;
    }
    std::optional<std::string_view> keyId;
    std::optional<std::string_view> signatureText;
    // start is advanced before any check so that the blank-line continue cannot loop on the same
    // line.
    for (std::size_t start = header.next; start < section.size();) {
        const Line line = LineAt(section, start);
        start = line.next;
        if (IsBlank(line.text)) {
            continue;
        }
        // The key must start the line: a leading space or any other key leaves slot null and the
        // section is refused.
        std::optional<std::string_view>* slot = line.text.starts_with(kKeyIdKey)       ? &keyId
                                                : line.text.starts_with(kSignatureKey) ? &signatureText
                                                                                       : nullptr;
        if (slot == nullptr) {
            error = "a line other than KeyId= or Ed25519= after [Signature]";
            return std::nullopt;
        }
        if (slot->has_value()) {
            error = "KeyId= or Ed25519= given twice";
            return std::nullopt;
        }
        *slot = line.text.substr(slot == &keyId ? kKeyIdKey.size() : kSignatureKey.size());
    }
    if (!keyId || !IsKeyId(*keyId)) {
        error = "no KeyId= of 16 lower-case hex digits";
        return std::nullopt;
    }
    if (!signatureText) {
        error = "no Ed25519=";
        return std::nullopt;
    }
    std::optional<std::string> signature = SignatureFromBase64(*signatureText);
    if (!signature) {
        error = "Ed25519= is not the canonical base64 of a 64-byte signature";
        return std::nullopt;
    }
    // The key id is copied out because keyId is a view into `section`, which need not outlive the
    // result.
    return SignatureSection{std::string(*keyId), std::move(*signature)};
}

std::string SignatureSection::Text(std::string_view lineEnd) const
{
    // Every line, the last included, ends in lineEnd; Text("\r\n") gives
    // "[Signature]\r\nKeyId=...\r\nEd25519=...\r\n", which Parse accepts unchanged.
    std::string text(kHeader);
    text += lineEnd;
    text += kKeyIdKey;
    text += keyId;
    text += lineEnd;
    text += kSignatureKey;
    text += Base64(signature);
    text += lineEnd;
    return text;
}
