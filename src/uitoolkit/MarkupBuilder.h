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
class CMarkupBuilder {
public:
    // Reads `skinFile` through the skin resources. Null on failure, with LastError() set to
    // the reading or parsing message.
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
    void ApplyWindowAttributes(const CMarkupNode& window);
    void AddFont(const CMarkupNode& font);
    void AddDefault(const CMarkupNode& element);

    IMarkupBuilderCallback* callback_ = nullptr;
    CPaintManagerUI* manager_ = nullptr;
    std::wstring error_;
    int includeDepth_ = 0;
};

}  // namespace SkinUI
