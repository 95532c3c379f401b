/*
 * Parses the head of one HTTP/1.x request from text that runs up to and including the empty line,
 * then answers field lookups on it. Lines are split strictly on CRLF, field values lose
 * surrounding spaces and tabs, and field names match without case. Repeated fields are all kept,
 * but Field sees only the first.
 */
#include "deployment/HttpRequestHead.h"

#include <algorithm>
#include <cctype>

namespace deployment {
namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// Returns the text before the next CRLF and moves `text` past it. A bare LF does not end a line,
// so a head that uses only LF yields nullopt.
std::optional<std::string_view> NextLine(std::string_view& text)
{
    const auto end = text.find("\r\n");
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    const auto line = text.substr(0, end);
    text.remove_prefix(end + 2);
    return line;
}

}  // namespace

std::optional<HttpRequestHead> HttpRequestHead::Parse(std::string_view text)
{
    const auto requestLine = NextLine(text);
    if (!requestLine) {
        return std::nullopt;
    }
    // The line is split at its first two spaces, so "GET /a?b HTTP/1.1" gives "GET", "/a?b" and
    // "HTTP/1.1". Any further spaces end up in the version.
    const auto firstSpace = requestLine->find(' ');
    const auto secondSpace = requestLine->find(' ', firstSpace + 1);
    if (firstSpace == std::string_view::npos || secondSpace == std::string_view::npos) {
        return std::nullopt;
    }
    HttpRequestHead head;
    head.method = requestLine->substr(0, firstSpace);
    head.target = requestLine->substr(firstSpace + 1, secondSpace - firstSpace - 1);
    head.version = requestLine->substr(secondSpace + 1);
    if (head.method.empty() || head.target.empty() || !head.version.starts_with("HTTP/1.")) {
        return std::nullopt;
    }
    // The empty line ends the head, and any bytes after it are ignored. Running out of lines
    // before reaching it means the head is incomplete.
    while (auto line = NextLine(text)) {
        if (line->empty()) {
            return head;
        }
        const auto colon = line->find(':');
        // A line with no colon, or with an empty name, rejects the whole head.
        if (colon == std::string_view::npos || colon == 0) {
            return std::nullopt;
        }
        head.fields.emplace_back(line->substr(0, colon), Trim(line->substr(colon + 1)));
    }
    return std::nullopt;
}

std::string HttpRequestHead::Field(std::string_view name) const
{
    const auto found = std::find_if(fields.begin(), fields.end(),
                                    [&](const auto& field) { return EqualsIgnoringCase(field.first, name); });
    return found == fields.end() ? std::string() : found->second;
}

bool HttpRequestHead::HasField(std::string_view name) const
{
    return std::any_of(fields.begin(), fields.end(),
                       [&](const auto& field) { return EqualsIgnoringCase(field.first, name); });
}

std::string HttpRequestHead::Path() const
{
    // "/file.bin?x=1" gives "/file.bin". Without a '?', find returns npos and the whole target is
    // kept.
    return target.substr(0, target.find('?'));
}

bool HttpRequestHead::KeepAlive() const
{
    const auto connection = Field("Connection");
    // Only an exact "HTTP/1.0" needs "keep-alive" to stay open. Any other version, including
    // HTTP/1.1, stays open unless "close" is sent.
    if (version == "HTTP/1.0") {
        return EqualsIgnoringCase(connection, "keep-alive");
    }
    return !EqualsIgnoringCase(connection, "close");
}

}  // namespace deployment
