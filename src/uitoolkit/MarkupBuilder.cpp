/*
 * Turns parsed skin markup into controls. Create reads the file through the skin resources,
 * CreateFromBytes parses it with CMarkup, and Build either applies a Window root's settings to the
 * paint manager or wraps any other root in a holder node, so both paths go through Parse. Parse
 * walks the children in order: it sends Font and Default elements to the manager, recurses into
 * containers, and hands each copy of an Include to a fresh builder that shares the included-file
 * counter through a pointer. Fail records only the first error, and each step checks error_ and
 * stops, so LastError() reports that first failure.
 */
#include "uitoolkit/MarkupBuilder.h"

#include <functional>
#include <map>

#include "uitoolkit/ButtonUI.h"
#include "uitoolkit/ContainerUI.h"
#include "uitoolkit/EditUI.h"
#include "uitoolkit/HorizontalLayoutUI.h"
#include "uitoolkit/ImageDescription.h"
#include "uitoolkit/LabelUI.h"
#include "uitoolkit/OptionUI.h"
#include "uitoolkit/PaintManagerUI.h"
#include "uitoolkit/ProgressUI.h"
#include "uitoolkit/SkinResources.h"
#include "uitoolkit/TabLayoutUI.h"
#include "uitoolkit/VerticalLayoutUI.h"

namespace SkinUI {

namespace {

// Serves as a factory in the table below; whoever calls it owns the new control.
template <typename Control>
CControlUI* Make()
{
    return new Control;
}

// Elements of controls no skin of this program uses are accepted and built as plain controls
// (or plain containers where they hold children), so such a skin still loads.
const std::map<std::wstring, std::function<CControlUI*()>>& ControlTable()
{
    // Built once, on the first call, as a function-local static. Lookups are exact and
    // case-sensitive, so "button" is not found here and goes to the callback.
    static const std::map<std::wstring, std::function<CControlUI*()>> table = {
        {L"Control", Make<CControlUI>},
        {L"Container", Make<CContainerUI>},
        {L"VerticalLayout", Make<CVerticalLayoutUI>},
        {L"HorizontalLayout", Make<CHorizontalLayoutUI>},
        {L"TabLayout", Make<CTabLayoutUI>},
        {L"TileLayout", Make<CContainerUI>},
        {L"ChildLayout", Make<CContainerUI>},
        {L"Label", Make<CLabelUI>},
        {L"Text", Make<CLabelUI>},
        {L"Button", Make<CButtonUI>},
        {L"Option", Make<COptionUI>},
        {L"CheckBox", Make<COptionUI>},
        {L"Edit", Make<CEditUI>},
        {L"Progress", Make<CProgressUI>},
        {L"Slider", Make<CProgressUI>},
        {L"RichEdit", Make<CControlUI>},
        {L"ScrollBar", Make<CControlUI>},
        {L"List", Make<CContainerUI>},
        {L"ListHeader", Make<CContainerUI>},
        {L"ListHeaderItem", Make<CControlUI>},
        {L"ListLabelElement", Make<CControlUI>},
        {L"ListTextElement", Make<CControlUI>},
        {L"ListContainerElement", Make<CContainerUI>},
        {L"ExpandList", Make<CContainerUI>},
        {L"Combo", Make<CContainerUI>},
        {L"ComboBox", Make<CContainerUI>},
        {L"Menu", Make<CContainerUI>},
        {L"DateTime", Make<CControlUI>},
        {L"TreeView", Make<CContainerUI>},
        {L"TreeNode", Make<CContainerUI>},
        {L"WebBrowser", Make<CControlUI>},
        {L"Flash", Make<CControlUI>},
        {L"ActiveX", Make<CControlUI>},
    };
    return table;
}

}  // namespace

// Needs no builder state. Each call with a known name returns a new control the caller must own;
// for example, "Slider" yields a progress control.
CControlUI* CMarkupBuilder::CreateControl(const std::wstring& elementName)
{
    const auto& table = ControlTable();
    const auto found = table.find(elementName);
    return found == table.end() ? nullptr : found->second();
}

CControlUI* CMarkupBuilder::Create(const std::wstring& skinFile, IMarkupBuilderCallback* callback,
                                   CPaintManagerUI* manager, CControlUI* parent)
{
    file_ = skinFile;
    const SkinFileResult read = CSkinResources::Instance().ReadFile(skinFile);
    if (const auto* failure = std::get_if<std::wstring>(&read)) {
        error_ = skinFile + L": " + *failure;
        return nullptr;
    }
    return CreateFromBytes(std::get<std::string>(read), callback, manager, parent);
}

CControlUI* CMarkupBuilder::CreateFromBytes(std::string_view bytes, IMarkupBuilderCallback* callback,
                                            CPaintManagerUI* manager, CControlUI* parent)
{
    CMarkup markup;
    // Clearing here lets one builder run again. file_ is not cleared, so a builder that never ran
    // Create names "markup" in its messages.
    error_.clear();
    if (!markup.LoadFromBytes(bytes)) {
        Fail(markup.ErrorLine(), markup.LastError());
        return nullptr;
    }
    // Stored so Parse, AddFont, AddDefault and Include can reach them without passing them down.
    callback_ = callback;
    manager_ = manager;
    CControlUI* root = Build(markup.Root(), parent);
    if (error_.empty()) {
        return root;
    }
    // What was built into a container belongs to it; anything else is this build's to drop.
    if (parent == nullptr || parent->GetInterface(L"IContainer") == nullptr) {
        delete root;
    }
    return nullptr;
}

void CMarkupBuilder::Fail(int line, const std::wstring& reason)
{
    if (!error_.empty()) {
        return;
    }
    error_ = (file_.empty() ? std::wstring(L"markup") : file_) + L" line " + std::to_wstring(line) + L": " + reason;
}

CControlUI* CMarkupBuilder::Build(const CMarkupNode& root, CControlUI* parent)
{
    // A non-Window root becomes the only child of an empty holder, so Parse creates it as a
    // control instead of reading it as a list of children. The holder has no attributes, so no
    // window settings apply.
    if (root.name != L"Window") {
        CMarkupNode holder;
        holder.children.push_back(root);
        return Parse(holder, parent);
    }
    // Window settings need a manager; without one they are skipped and only the children are
    // built. A window size out of range stops the build before any control exists.
    if (manager_ != nullptr && !ApplyWindowAttributes(root)) {
        return nullptr;
    }
    return Parse(root, parent);
}

bool CMarkupBuilder::ApplyWindowAttributes(const CMarkupNode& window)
{
    // Applied in document order, so a repeated attribute such as "size" ends with the later value.
    for (const auto& [name, value] : window.attributes) {
        if (name == L"size") {
            const SIZE size = ParseSize(value);
            // Each paint allocates a frame of this size times the scale.
            if (size.cx < 0 || size.cy < 0 || size.cx > kMaxWindowSide || size.cy > kMaxWindowSide) {
                // Example: a width of 5000 fails with "... is outside 0 to 4096 on a side", naming
                // the Window element's line.
                Fail(window.line, L"window size " + value + L" is outside 0 to " + std::to_wstring(kMaxWindowSide) +
                                      L" on a side");
                return false;
            }
            manager_->SetInitSize(size.cx, size.cy);
        } else if (name == L"sizebox") {
            manager_->SetSizeBox(ParseRect(value));
        } else if (name == L"caption") {
            manager_->SetCaptionRect(ParseRect(value));
        } else if (name == L"roundcorner") {
            manager_->SetRoundCorner(ParseSize(value));
        } else if (name == L"mininfo") {
            manager_->SetMinInfo(ParseSize(value));
        } else if (name == L"maxinfo") {
            manager_->SetMaxInfo(ParseSize(value));
        } else if (name == L"sizegrip") {
            manager_->SetSizeGrip(ParseSize(value));
        } else if (name == L"defaultfontcolor") {
            manager_->SetDefaultFontColor(ParseColor(value));
        } else if (name == L"disabledfontcolor") {
            manager_->SetDefaultDisabledColor(ParseColor(value));
        }
        // Every attribute, known or not, is also stored as raw text for GetWindowAttribute. A size
        // that fails returns before this line.
        manager_->SetWindowAttribute(name, value);
    }
    return true;
}

void CMarkupBuilder::AddFont(const CMarkupNode& font)
{
    // Without a manager, fonts have nowhere to go and are dropped.
    if (manager_ == nullptr) {
        return;
    }
    TFontInfo info;
    info.name = font.Attribute(L"name");
    if (font.HasAttribute(L"size")) {
        // Read as a base-10 integer. Text that is not a number gives 0; without the attribute,
        // TFontInfo keeps its own size.
        info.size = static_cast<int>(std::wcstol(font.Attribute(L"size").c_str(), nullptr, 10));
    }
    info.bold = ParseBool(font.Attribute(L"bold"));
    info.underline = ParseBool(font.Attribute(L"underline"));
    info.italic = ParseBool(font.Attribute(L"italic"));
    manager_->AddFont(info, ParseBool(font.Attribute(L"default")));
}

void CMarkupBuilder::AddDefault(const CMarkupNode& element)
{
    if (manager_ == nullptr) {
        return;
    }
    CMarkup list;
    // The value attribute holds attribute text as written in markup. Wrapping it in a self-closing
    // element lets CMarkup parse it: value 'width="20" height="10"' gives two pairs in that order.
    // Text that does not parse drops the Default element with no error.
    if (list.Load(L"<Default " + element.Attribute(L"value") + L" />")) {
        // A later Default with the same name replaces the earlier list.
        manager_->AddDefaultAttributeList(element.Attribute(L"name"), list.Root().attributes);
    }
}

// Returns the first control created or included at this level. With a container parent, every
// child is added to it; without one, only the first control is kept.
CControlUI* CMarkupBuilder::Parse(const CMarkupNode& node, CControlUI* parent)
{
    CControlUI* first = nullptr;
    // Null both when there is no parent and when the parent is not a container.
    auto* container = parent != nullptr ? static_cast<IContainerUI*>(parent->GetInterface(L"IContainer")) : nullptr;
    for (const CMarkupNode& child : node.children) {
        if (child.name == L"Font") {
            AddFont(child);
            continue;
        }
        if (child.name == L"Default") {
            AddDefault(child);
            continue;
        }
        // Image and nested Window elements create nothing; a nested Window's attributes are not
        // applied.
        if (child.name == L"Image" || child.name == L"Window") {
            continue;
        }
        if (child.name == L"Include") {
            // Included controls go to the same parent. On failure error_ is already set, so the
            // loop stops at once.
            CControlUI* control = Include(child, parent);
            if (!error_.empty()) {
                return first;
            }
            if (first == nullptr) {
                first = control;
            }
            continue;
        }
        // Built-in names win; the callback only sees names the table lacks. A name neither can
        // create is skipped with no error.
        CControlUI* control = CreateControl(child.name);
        if (control == nullptr && callback_ != nullptr) {
            control = callback_->CreateControl(child.name);
        }
        if (control == nullptr) {
            continue;
        }
        // The manager is set before any attribute, so setters that use it find it; an option's
        // "group" attribute, for example, joins the manager's group list.
        control->SetManager(manager_, parent, false);
        if (manager_ != nullptr) {
            // Defaults for this element name go first and the element's own attributes after, so
            // the element overrides a default.
            if (const auto* defaults = manager_->GetDefaultAttributeList(child.name)) {
                for (const auto& [name, value] : *defaults) {
                    control->SetAttribute(name, value);
                }
            }
        }
        for (const auto& [name, value] : child.attributes) {
            control->SetAttribute(name, value);
        }
        // Children are built only under container controls; children of other controls are
        // ignored.
        if (!child.children.empty() && control->GetInterface(L"IContainer") != nullptr) {
            Parse(child, control);
        }
        if (container != nullptr) {
            // Added after its own attributes and children are in place.
            container->Add(control);
        } else if (first != nullptr) {
            // A window has one root control; further top-level controls have nowhere to go.
            delete control;
            continue;
        }
        if (first == nullptr) {
            first = control;
        }
        // Catches an error from the nested Parse or an Include within it. The control already
        // placed is kept and returned.
        if (!error_.empty()) {
            return first;
        }
    }
    return first;
}

CControlUI* CMarkupBuilder::Include(const CMarkupNode& include, CControlUI* parent)
{
    // Each included builder gets one more level than its includer, so a file that includes itself
    // fails at this depth instead of recursing forever.
    if (includeDepth_ >= kMaxIncludeDepth) {
        Fail(include.line, L"Include nested deeper than " + std::to_wstring(kMaxIncludeDepth) + L" files");
        return nullptr;
    }
    // Defaults to 1. Non-numeric text reads as 0, and a count of 0 includes nothing.
    const long count = include.HasAttribute(L"count") ? std::wcstol(include.Attribute(L"count").c_str(), nullptr, 10) : 1;
    if (count < 0 || count > kMaxIncludeCount) {
        Fail(include.line, L"Include count " + include.Attribute(L"count") + L" is outside 0 to " +
                               std::to_wstring(kMaxIncludeCount));
        return nullptr;
    }
    CControlUI* first = nullptr;
    for (long i = 0; i < count; ++i) {
        // The counter is shared by every builder of the build. Example: count 16 whose file
        // includes another with count 16 wants 16 + 256 files and fails at the 65th.
        if (++*includedFiles_ > kMaxIncludedFiles) {
            Fail(include.line, L"more than " + std::to_wstring(kMaxIncludedFiles) + L" files included");
            return first;
        }
        // A fresh builder per copy starts with an empty error and its own file_, so its messages
        // name the included file.
        CMarkupBuilder included;
        included.includeDepth_ = includeDepth_ + 1;
        included.includedFiles_ = includedFiles_;
        // The source name is read through the skin resources like any skin file, and its controls
        // go straight to parent.
        CControlUI* control = included.Create(include.Attribute(L"source"), callback_, manager_, parent);
        if (!included.error_.empty()) {
            // The included file's own message names it and its line.
            error_ = included.error_;
            return first;
        }
        if (first == nullptr) {
            first = control;
        }
    }
    return first;
}

}  // namespace SkinUI
