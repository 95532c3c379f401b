#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The trailing section of a signed configuration answer, and where it starts:
//
//     [Signature]
//     KeyId=<16 lower-case hex digits: PublisherKey's key id>
//     Ed25519=<the 64-byte signature in canonical base64, 88 characters with "==">
//
// The signed part of an answer is every byte before the first line that is exactly
// "[Signature]": the line starts the answer or follows a "\n", and is followed by "\r\n", "\n"
// or the end of the answer. So the signed part keeps its own line ends (CRLF or LF), ends with
// the line end before "[Signature]" and never contains such a line. Everything from that line
// on is the section, and it must hold nothing but the two keys, once each, in either order,
// with blank lines allowed: a second "[Signature]" line, another section ([Publish], [Install])
// or any other text after it makes the answer malformed, so bytes after the signed part can
// never be read as configuration. A value, type for all callers; stateless parsing.
class SignatureSection {
public:
    static constexpr std::string_view kHeader = "[Signature]";

    std::string keyId;
    std::string signature;  // the 64 raw bytes

    // The offset of the first "[Signature]" line; nothing when the answer has none.
    static std::optional<std::size_t> FindStart(std::string_view answer);
    // `section` runs from the "[Signature]" line to the end of the answer; nothing when it is
    // malformed, with the reason in `error`.
    static std::optional<SignatureSection> Parse(std::string_view section, std::string& error);

    // The section's text, each line ended by `lineEnd`.
    std::string Text(std::string_view lineEnd) const;
};
