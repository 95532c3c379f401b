#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "platform/DisplayClipboard.h"
#include "platform/DisplayInput.h"
#include "platform/DisplayWindows.h"
#include "platform/TickCount.h"
#include "skinsupport/SkinTestSupport.h"
#include "uitoolkit/EditUI.h"
#include "uitoolkit/RenderEngine.h"

namespace {

using platform::MK_CONTROL;
using platform::MK_SHIFT;
using skintest::TestSkinWindow;

constexpr const char* kSkin = R"(<?xml version="1.0" encoding="UTF-8"?>
<Window size="400,100">
  <Font name="宋体" size="12" default="true"/>
  <VerticalLayout bkcolor="#ffffffff">
    <Edit name="edit" height="30" textpadding="4,3,4,3" selbkcolor="#ff00aaff" seltextcolor="#ffffffff"/>
    <Edit name="short" height="30" textpadding="4,3,4,3" maxchar="8"/>
    <Label name="label" text="label"/>
  </VerticalLayout>
</Window>)";

constexpr const wchar_t* kPath = L"C:\\Program Files\\TovikVarnel";
constexpr int kEditTop = 0;
constexpr int kTextLeft = 4;

// The directory field as a person uses it, headless: keys and the pointer through the same
// input calls the X11 backend makes, the selections through the headless display.
class EditFieldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        skintest::UseHeadlessDisplay();
        platform::FreezeTickCount(100000);
        directory_.Write("Edit.xml", kSkin);
        window_ = std::make_unique<TestSkinWindow>(L"Edit.xml", SkinUI::SkinSourceKind::File);
        ASSERT_TRUE(window_->Open());
        edit_ = window_->Find<SkinUI::CEditUI>(L"edit");
        ASSERT_NE(edit_, nullptr);
        edit_->SetText(kPath);
        skintest::RunPendingMessages();
        platform::SetSelectionText(platform::Selection::Clipboard, L"");
        platform::SetSelectionText(platform::Selection::Primary, L"");
    }

    void TearDown() override { platform::UseRealTickCount(); }

    platform::HWND Window() const { return window_->GetHWND(); }

    // The client point just after the first `characters` characters of the field's text.
    platform::POINT After(int characters) const
    {
        const int width = SkinUI::CRenderEngine::TextWidth(window_->PaintManager(), edit_->GetText().substr(0, characters), -1);
        return {kTextLeft + width, kEditTop + 15};
    }

    void Key(platform::WPARAM key, platform::WPARAM modifiers = 0)
    {
        platform::DeliverKey(Window(), key, modifiers);
        skintest::RunPendingMessages();
    }

    void Type(std::wstring_view text)
    {
        platform::DeliverText(Window(), text);
        skintest::RunPendingMessages();
    }

    void Click(platform::POINT point)
    {
        platform::DeliverClick(Window(), point);
        skintest::RunPendingMessages();
        // A later click is a new one, not the second half of a double click.
        platform::AdvanceTickCount(platform::kDoubleClickMs + 1);
    }

    skintest::MarkupDirectory directory_;
    std::unique_ptr<TestSkinWindow> window_;
    SkinUI::CEditUI* edit_ = nullptr;
};

TEST_F(EditFieldTest, KeyboardSelectionIsReplacedByTypingAndDeleting)
{
    Click(After(3));
    EXPECT_EQ(edit_->GetCaret(), 3);

    // The reported case: Shift+Home, then typing, replaces what lies before the caret.
    Key(platform::VK_END);
    Key(platform::VK_HOME, MK_SHIFT);
    EXPECT_EQ(edit_->GetSelectedText(), kPath);
    Type(L"D:\\游戏");
    EXPECT_EQ(edit_->GetText(), L"D:\\游戏");

    struct Case {
        const char* what;
        std::vector<std::pair<platform::WPARAM, platform::WPARAM>> keys;
        std::wstring typed;
        std::wstring expected;
    };
    const std::vector<Case> cases = {
        {"Ctrl+A then Delete empties", {{'A', MK_CONTROL}, {platform::VK_DELETE, 0}}, L"", L""},
        {"Ctrl+A then typing replaces all", {{'A', MK_CONTROL}}, L"E", L"E"},
        {"Shift+Left twice, Backspace", {{platform::VK_END, 0}, {platform::VK_LEFT, MK_SHIFT}, {platform::VK_LEFT, MK_SHIFT}, {platform::VK_BACK, 0}},
         L"", L"C:\\Program Files\\TovikVarn"},
        {"Shift+End from the start, typing", {{platform::VK_HOME, 0}, {platform::VK_RIGHT, 0}, {platform::VK_END, MK_SHIFT}}, L"x", L"Cx"},
        {"Left collapses a selection to its start", {{'A', MK_CONTROL}, {platform::VK_LEFT, 0}}, L"[", L"[C:\\Program Files\\TovikVarnel"},
        {"Right collapses a selection to its end", {{'A', MK_CONTROL}, {platform::VK_RIGHT, 0}}, L"]", L"C:\\Program Files\\TovikVarnel]"},
        {"Backspace and Delete without a selection take one character",
         {{platform::VK_HOME, 0}, {platform::VK_DELETE, 0}, {platform::VK_END, 0}, {platform::VK_BACK, 0}}, L"",
         L":\\Program Files\\TovikVarne"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        edit_->SetText(kPath);
        for (const auto& [key, modifiers] : test.keys) {
            Key(key, modifiers);
        }
        Type(test.typed);
        EXPECT_EQ(edit_->GetText(), test.expected);
    }
}

TEST_F(EditFieldTest, PointerPlacesTheCaretDragsAndDoubleClicksAWord)
{
    // A click puts the caret where it points, not at the end.
    Click(After(5));
    EXPECT_EQ(edit_->GetCaret(), 5);
    EXPECT_EQ(edit_->GetSelectionStart(), edit_->GetSelectionEnd());

    // A drag selects from the press to the release; typing replaces it.
    platform::DeliverPointerButton(Window(), true, After(3));
    platform::DeliverPointerMove(Window(), After(16));
    platform::DeliverPointerButton(Window(), false, After(16));
    skintest::RunPendingMessages();
    EXPECT_EQ(edit_->GetSelectedText(), L"Program Files");
    EXPECT_EQ(platform::GetSelectionText(platform::Selection::Primary), L"Program Files");
    Type(L"Games");
    EXPECT_EQ(edit_->GetText(), L"C:\\Games\\TovikVarnel");
    platform::AdvanceTickCount(platform::kDoubleClickMs + 1);

    // A double click selects the word under the pointer; separators end words.
    platform::DeliverClick(Window(), After(13));
    platform::DeliverClick(Window(), After(13));
    skintest::RunPendingMessages();
    EXPECT_EQ(edit_->GetSelectedText(), L"TovikVarnel");
    platform::AdvanceTickCount(platform::kDoubleClickMs + 1);

    // Two clicks further apart than the double-click time are two clicks.
    platform::DeliverClick(Window(), After(5));
    platform::AdvanceTickCount(platform::kDoubleClickMs + 1);
    platform::DeliverClick(Window(), After(5));
    skintest::RunPendingMessages();
    EXPECT_EQ(edit_->GetSelectedText(), L"");
    EXPECT_EQ(edit_->GetCaret(), 5);
}

TEST_F(EditFieldTest, ClipboardCopyCutPasteAndMiddleClickPaste)
{
    Click(After(0));
    Key('A', MK_CONTROL);
    Key('C', MK_CONTROL);
    EXPECT_EQ(platform::GetSelectionText(platform::Selection::Clipboard), kPath);
    EXPECT_EQ(edit_->GetText(), kPath);

    // Cut: the selection goes to the clipboard and out of the field.
    Key(platform::VK_END);
    for (int i = 0; i < 11; ++i) {
        Key(platform::VK_LEFT, MK_SHIFT);
    }
    Key('X', MK_CONTROL);
    EXPECT_EQ(platform::GetSelectionText(platform::Selection::Clipboard), L"TovikVarnel");
    EXPECT_EQ(edit_->GetText(), L"C:\\Program Files\\");

    // Paste replaces the selection; a pasted line break does not enter a one-line field.
    platform::SetSelectionText(platform::Selection::Clipboard, L"D:\\新游戏\n");
    Key('A', MK_CONTROL);
    Key('V', MK_CONTROL);
    EXPECT_EQ(edit_->GetText(), L"D:\\新游戏");

    // Selecting offers PRIMARY; a middle click pastes it where the pointer is.
    platform::SetSelectionText(platform::Selection::Primary, L"X");
    platform::DeliverMiddleButton(Window(), After(2));
    skintest::RunPendingMessages();
    EXPECT_EQ(edit_->GetText(), L"D:X\\新游戏");

    // Nothing on the clipboard pastes nothing.
    platform::SetSelectionText(platform::Selection::Clipboard, L"");
    Key('V', MK_CONTROL);
    EXPECT_EQ(edit_->GetText(), L"D:X\\新游戏");
}

TEST_F(EditFieldTest, PasteAndTypingKeepToMaxChar)
{
    auto* field = window_->Find<SkinUI::CEditUI>(L"short");
    ASSERT_NE(field, nullptr);
    field->SetText(L"abcdef");
    Click({100, 45});
    platform::SetSelectionText(platform::Selection::Clipboard, L"123456");
    Key('V', MK_CONTROL);
    EXPECT_EQ(field->GetText(), L"abcdef12");
    Type(L"z");
    EXPECT_EQ(field->GetText(), L"abcdef12");
    // A selection makes room for what replaces it.
    Key(platform::VK_LEFT, MK_SHIFT);
    Type(L"z");
    EXPECT_EQ(field->GetText(), L"abcdef1z");
}

TEST_F(EditFieldTest, SnapshotShowsTheSelectionInTheSkinColours)
{
    Click(After(3));
    Key(platform::VK_END, MK_SHIFT);
    skintest::RunPendingMessages();
    const std::string path = (std::filesystem::current_path() / "snapshots" / "edit-selection.png").string();
    std::filesystem::create_directories(std::filesystem::current_path() / "snapshots");
    ASSERT_TRUE(platform::SnapshotWindow(Window(), path));
    // The selection's background in the middle of "Program", the unselected "C:" on white.
    const double scale = platform::GetDisplayScale();
    const auto at = [&](platform::POINT point) {
        return skintest::PixelAt(path, static_cast<int>(point.x * scale), static_cast<int>(8 * scale));
    };
    EXPECT_EQ(at(After(5)), 0xFF00AAFFu);
    EXPECT_EQ(at({kTextLeft - 2, 0}), 0xFFFFFFFFu);
}

}  // namespace
