#pragma once

#include <string>
#include <string_view>

#include "uitoolkit/Markup.h"
#include "uitoolkit/UIDefines.h"

namespace SkinUI {

class CPaintManagerUI;

// Builds a control tree from skin markup. The root element "Window" sets the window's
// settings and holds "Font", "Image", "Default" and "Include" elements besides the controls;
// every other element creates the control its name stands for, with its attributes applied
// in document order, so a later attribute overrides an earlier one. Unknown names go to the
// callback. The caller owns the tree it gets (usually by handing it to the paint manager).
//
// Bad markup is refused, not obeyed: a syntax error, a window larger than kMaxWindowSide on a
// side, an Include nested deeper than kMaxIncludeDepth, repeated more than kMaxIncludeCount
// times or pulling in more than kMaxIncludedFiles files in all. LastError() then says which
// file, which line and why ("Broken.xml line 3: Unmatched closing tag").
class CMarkupBuilder {
public:
    static constexpr int kMaxWindowSide = 4096;
    static constexpr int kMaxIncludeDepth = 8;
    static constexpr long kMaxIncludeCount = 16;
    static constexpr int kMaxIncludedFiles = 64;

    // Reads `skinFile` through the skin resources. Null on failure, with LastError() set.
    CControlUI* Create(const std::wstring& skinFile, IMarkupBuilderCallback* callback, CPaintManagerUI* manager,
                       CControlUI* parent = nullptr);
    CControlUI* CreateFromBytes(std::string_view bytes, IMarkupBuilderCallback* callback, CPaintManagerUI* manager,
                                CControlUI* parent = nullptr);

    const std::wstring& LastError() const { return error_; }

    // The control an element name stands for, or null for an unknown name.
    static CControlUI* CreateControl(const std::wstring& elementName);

private:
    CControlUI* Build(const CMarkupNode& root, CControlUI* parent);
    CControlUI* Parse(const CMarkupNode& node, CControlUI* parent);
    CControlUI* Include(const CMarkupNode& include, CControlUI* parent);
    bool ApplyWindowAttributes(const CMarkupNode& window);
    // Records the first error of the build, with the file and line.
    void Fail(int line, const std::wstring& reason);
    void AddFont(const CMarkupNode& font);
    void AddDefault(const CMarkupNode& element);

    IMarkupBuilderCallback* callback_ = nullptr;
    CPaintManagerUI* manager_ = nullptr;
    std::wstring error_;
    std::wstring file_;
    int includeDepth_ = 0;
    // Files included so far by the whole build, shared with the builders of included files.
    int ownIncludedFiles_ = 0;
    int* includedFiles_ = &ownIncludedFiles_;
};

}  // namespace SkinUI
