/*
 * Reads XML-like skin markup into a CMarkupNode tree by recursive descent over one cursor,
 * position_. Load resets the cursor, the line counter and the error, skips the declaration and
 * comments, parses one root element, and clears text_ once that element is parsed. Each failure
 * goes through Fail, which records the message and line and empties the root, so no partial tree
 * survives. CurrentLine counts newlines only from where it last stopped, so repeated calls over a
 * forward-moving cursor cost linear time in all.
 */
#include "uitoolkit/Markup.h"

#include <algorithm>

#include <cwctype>

#include "platform/TextConversion.h"

namespace SkinUI {

namespace {

// Deeper nesting than any skin needs is refused before it can exhaust the stack.
constexpr int kMaxDepth = 256;

bool IsNameCharacter(wchar_t c)
{
    // A name runs until whitespace, an angle bracket, '/', '=', a double quote or NUL.
    return !std::iswspace(static_cast<wint_t>(c)) && c != L'<' && c != L'>' && c != L'/' && c != L'=' &&
           c != L'"' && c != L'\0';
}

std::wstring Unescape(std::wstring_view raw)
{
    // Only these five named entities are decoded; numeric references and a lone '&' stay as
    // written.
    static const std::pair<std::wstring_view, wchar_t> kEntities[] = {
        {L"&amp;", L'&'}, {L"&lt;", L'<'}, {L"&gt;", L'>'}, {L"&quot;", L'"'}, {L"&apos;", L'\''}};
    std::wstring text;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        bool replaced = false;
        if (raw[i] == L'&') {
            for (const auto& [entity, character] : kEntities) {
                if (raw.substr(i).starts_with(entity)) {
                    text.push_back(character);
                    // Skips the rest of the entity: for "&lt;" (4 characters), i moves 3 and the
                    // loop's ++ passes the ';'.
                    i += entity.size() - 1;
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) {
            text.push_back(raw[i]);
        }
    }
    return text;
}

}  // namespace

std::wstring CMarkupNode::Attribute(std::wstring_view attributeName) const
{
    // With duplicate names the first one wins; a missing name gives an empty string.
    for (const auto& [name, value] : attributes) {
        if (name == attributeName) {
            return value;
        }
    }
    return {};
}

bool CMarkupNode::HasAttribute(std::wstring_view attributeName) const
{
    for (const auto& attribute : attributes) {
        if (attribute.first == attributeName) {
            return true;
        }
    }
    return false;
}

bool CMarkup::LoadFromBytes(std::string_view bytes)
{
    // A leading UTF-8 byte order mark is removed so it does not become the first character of the
    // text.
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        bytes.remove_prefix(3);
    }
    const std::wstring text = platform::Utf8ToWide(bytes);
    return Load(text);
}

bool CMarkup::Load(std::wstring_view text)
{
    text_ = text;
    position_ = 0;
    countedTo_ = 0;
    countedLine_ = 1;
    root_ = CMarkupNode{};
    error_.clear();
    errorLine_ = 0;
    if (!SkipMisc()) {
        return false;
    }
    if (AtEnd() || text_[position_] != L'<') {
        return Fail(L"Expected start tag");
    }
    const bool parsed = ParseElement(root_, 0);
    text_ = {};
    return parsed;
}

int CMarkup::CurrentLine()
{
    // Capped at the text size, and only characters not yet counted are scanned.
    const std::size_t end = std::min(position_, text_.size());
    for (; countedTo_ < end; ++countedTo_) {
        countedLine_ += text_[countedTo_] == L'\n' ? 1 : 0;
    }
    return countedLine_;
}

bool CMarkup::Fail(const wchar_t* message)
{
    error_ = message;
    errorLine_ = CurrentLine();
    root_ = CMarkupNode{};
    return false;
}

void CMarkup::SkipWhitespace()
{
    while (!AtEnd() && std::iswspace(static_cast<wint_t>(text_[position_]))) {
        ++position_;
    }
}

// Skips blanks, the declaration and comments before the first element.
bool CMarkup::SkipMisc()
{
    for (;;) {
        SkipWhitespace();
        if (LooksAt(L"<?")) {
            const auto end = text_.find(L"?>", position_);
            // An unterminated declaration or comment runs to the end, and Load then fails with
            // "Expected start tag".
            position_ = end == std::wstring_view::npos ? text_.size() : end + 2;
        } else if (LooksAt(L"<!--")) {
            const auto end = text_.find(L"-->", position_);
            position_ = end == std::wstring_view::npos ? text_.size() : end + 3;
        } else {
            return true;
        }
    }
}

std::wstring CMarkup::ParseName()
{
    const std::size_t start = position_;
    while (!AtEnd() && IsNameCharacter(text_[position_])) {
        ++position_;
    }
    return std::wstring(text_.substr(start, position_ - start));
}

bool CMarkup::ParseElement(CMarkupNode& node, int depth)
{
    // Refuses nesting beyond kMaxDepth before recursing any deeper.
    if (depth > kMaxDepth) {
        return Fail(L"Expected end-tag start");
    }
    // The line is taken at the element's '<'.
    node.line = CurrentLine();
    ++position_;  // the '<'
    node.name = ParseName();
    if (node.name.empty()) {
        return Fail(L"Error parsing element name");
    }
    if (!ParseAttributes(node)) {
        return false;
    }
    if (LooksAt(L"/>")) {
        position_ += 2;
        return true;
    }
    if (AtEnd() || text_[position_] != L'>') {
        return Fail(L"Expected start-tag closing");
    }
    ++position_;
    for (;;) {
        // Text between elements is skipped, not stored.
        while (!AtEnd() && text_[position_] != L'<') {
            ++position_;
        }
        if (AtEnd()) {
            return Fail(L"Expected end-tag start");
        }
        if (LooksAt(L"<!--")) {
            const auto end = text_.find(L"-->", position_);
            // An unterminated comment jumps to the end, so the next pass fails with "Expected
            // end-tag start".
            position_ = end == std::wstring_view::npos ? text_.size() : end + 3;
            continue;
        }
        if (LooksAt(L"</")) {
            break;
        }
        node.children.emplace_back();
        if (!ParseElement(node.children.back(), depth + 1)) {
            return false;
        }
    }
    // Skips "</"; the name must equal the opening one, and blanks may precede '>', so "</Button >"
    // closes Button.
    position_ += 2;
    if (ParseName() != node.name) {
        return Fail(L"Unmatched closing tag");
    }
    SkipWhitespace();
    if (AtEnd() || text_[position_] != L'>') {
        return Fail(L"Unmatched closing tag");
    }
    ++position_;
    return true;
}

bool CMarkup::ParseAttributes(CMarkupNode& node)
{
    for (;;) {
        SkipWhitespace();
        if (AtEnd()) {
            return Fail(L"Error while parsing attributes");
        }
        // A '/' ends the attributes; ParseElement then requires "/>".
        if (text_[position_] == L'>' || text_[position_] == L'/') {
            return true;
        }
        std::wstring name = ParseName();
        if (name.empty()) {
            return Fail(L"Error while parsing attributes");
        }
        SkipWhitespace();
        if (AtEnd() || text_[position_] != L'=') {
            return Fail(L"Error while parsing attributes");
        }
        ++position_;
        SkipWhitespace();
        if (AtEnd() || text_[position_] != L'"') {
            return Fail(L"Expected attribute value");
        }
        ++position_;
        // A value ends at the next double quote, so a quote inside it must be written as &quot;.
        const auto end = text_.find(L'"', position_);
        if (end == std::wstring_view::npos) {
            return Fail(L"Error while parsing attribute string");
        }
        // Duplicate attributes are all kept, in order.
        node.attributes.emplace_back(std::move(name), Unescape(text_.substr(position_, end - position_)));
        position_ = end + 1;
    }
}

}  // namespace SkinUI
