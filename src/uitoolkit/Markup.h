#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace SkinUI {

// One element of a skin markup: its name, its attributes in document order and its children.
struct CMarkupNode {
    std::wstring name;
    std::vector<std::pair<std::wstring, std::wstring>> attributes;
    std::vector<CMarkupNode> children;
    int line = 0;  // where the element starts, from 1

    // The value of the first attribute of that name; empty when absent.
    std::wstring Attribute(std::wstring_view attributeName) const;
    bool HasAttribute(std::wstring_view attributeName) const;
};

// Parses the markup of a skin: plain elements with attributes in double quotes; the XML
// declaration, comments and text between elements are skipped. On failure LastError() holds
// one of the fixed messages ("Expected start tag", "Unmatched closing tag", ...). Owned by
// whoever builds from it; no shared state.
class CMarkup {
public:
    // UTF-8 bytes, an optional byte-order mark EF BB BF first.
    bool LoadFromBytes(std::string_view bytes);
    bool Load(std::wstring_view text);

    const CMarkupNode& Root() const { return root_; }
    const std::wstring& LastError() const { return error_; }
    // The line (from 1) where parsing failed.
    int ErrorLine() const { return errorLine_; }

private:
    bool Fail(const wchar_t* message);
    bool ParseElement(CMarkupNode& node, int depth);
    bool ParseAttributes(CMarkupNode& node);
    std::wstring ParseName();
    void SkipWhitespace();
    bool SkipMisc();
    bool AtEnd() const { return position_ >= text_.size(); }
    bool LooksAt(std::wstring_view prefix) const { return text_.substr(position_).starts_with(prefix); }
    // The line of the current position; counts forward from the last call.
    int CurrentLine();

    std::wstring_view text_;
    std::size_t position_ = 0;
    CMarkupNode root_;
    std::wstring error_;
    int errorLine_ = 0;
    std::size_t countedTo_ = 0;
    int countedLine_ = 1;
};

}  // namespace SkinUI
