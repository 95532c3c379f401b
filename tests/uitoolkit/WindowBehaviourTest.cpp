/*
 * Drives a TestSkinWindow, built from the small skin below on a headless display, with synthetic
 * pointer, key and text input. Each test then checks control state and the notifications the
 * window records in `seen` (type, sender name, wParam, lParam), which `Count` tallies. SetUp
 * writes the skin file before opening the window, then clears `seen` so that notifications raised
 * while opening are not counted. Rows stack from the window's top: caption 0-40, tabs 40-100,
 * options 100-130, edit 130-160, progress 160-166, and the coordinates in the tests fall inside
 * them.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "platform/DisplayInput.h"
#include "platform/DisplayWindows.h"
#include "platform/MessageSending.h"
#include "platform/Messages.h"
#include "platform/TickCount.h"
#include "platform/Window.h"
#include "support/MessagePump.h"
#include "uitoolkit/EditUI.h"
#include "uitoolkit/OptionUI.h"
#include "uitoolkit/ProgressUI.h"
#include "skinsupport/SkinTestSupport.h"
#include "uitoolkit/TabLayoutUI.h"
#include "uitoolkit/ToolTipWnd.h"

namespace {

using skintest::TestSkinWindow;
using SkinUI::SkinSourceKind;

// A small skin that holds one of every control the installer uses.
constexpr const char* kSkin = R"(<?xml version="1.0" encoding="UTF-8"?>
<Window size="300,200" caption="0,0,0,40" roundcorner="2,2">
  <Font name="宋体" size="12" default="true"/>
  <VerticalLayout name="root" bkcolor="#ffffffff">
    <HorizontalLayout height="40" bkcolor="#ff00396a">
      <Label name="title" float="true" pos="5,5,0,0" width="200" height="20" text="标题"/>
      <Button name="btn_go" float="true" pos="250,0,0,0" width="40" height="30" text="Go" tooltip="出发"/>
    </HorizontalLayout>
    <TabLayout name="tabs" height="60">
      <Label name="page0" text="zero"/>
      <Label name="page1" text="one"/>
    </TabLayout>
    <HorizontalLayout height="30">
      <Option name="free" float="true" pos="0,0,0,0" width="60" height="20" text="free"/>
      <Option name="red" group="colour" float="true" pos="70,0,0,0" width="60" height="20" selected="true"/>
      <Option name="blue" group="colour" float="true" pos="140,0,0,0" width="60" height="20"/>
    </HorizontalLayout>
    <Edit name="edit" height="30" textpadding="4,3,4,3"/>
    <Progress name="bar" height="6"/>
  </VerticalLayout>
</Window>)";

class WindowBehaviourTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        skintest::UseHeadlessDisplay();
        // The window loads its skin by file name, so the file must be written before the window is
        // constructed.
        directory_.Write("Test.xml", kSkin);
        window_ = std::make_unique<TestSkinWindow>(L"Test.xml", SkinSourceKind::File);
        ASSERT_TRUE(window_->Open());
        // Clears what opening raised, such as windowinit, so the counts below start from zero.
        window_->seen.clear();
    }

    platform::HWND Window() const { return window_->GetHWND(); }

    skintest::MarkupDirectory directory_;
    std::unique_ptr<TestSkinWindow> window_;
};

TEST_F(WindowBehaviourTest, FirstPaintRaisesWindowInitOnce)
{
    // Uses a separate window because window_'s windowinit was cleared in SetUp. The forced extra
    // paint checks that only the first paint raises it.
    auto fresh = std::make_unique<TestSkinWindow>(L"Test.xml", SkinSourceKind::File);
    ASSERT_TRUE(fresh->Open());
    platform::InvalidateRect(fresh->GetHWND(), nullptr, false);
    skintest::RunPendingMessages();
    EXPECT_EQ(fresh->Count(L"windowinit"), 1);
    EXPECT_GE(fresh->PaintManager().PaintCount(), 1);
}

TEST_F(WindowBehaviourTest, ClickRaisesClickOnlyWhenReleasedInside)
{
    // (260,10) lies inside btn_go, which floats at x 250-290, y 0-30.
    platform::DeliverClick(Window(), {260, 10});
    skintest::RunPendingMessages();
    EXPECT_EQ(window_->Count(L"click", L"btn_go"), 1);

    // The press is inside the button but the release is over the edit at (100,150), so no second
    // click is raised.
    platform::DeliverPointerButton(Window(), true, {260, 10});
    platform::DeliverPointerMove(Window(), {100, 150});
    platform::DeliverPointerButton(Window(), false, {100, 150});
    skintest::RunPendingMessages();
    EXPECT_EQ(window_->Count(L"click", L"btn_go"), 1);
}

TEST_F(WindowBehaviourTest, TabSelectsOnceAndRefusesAMissingPage)
{
    auto* tabs = window_->Find<SkinUI::CTabLayoutUI>(L"tabs");
    ASSERT_NE(tabs, nullptr);
    // Reselecting the current page returns false with no notification. Index 2 is past the two
    // pages.
    EXPECT_TRUE(tabs->SelectItem(1));
    EXPECT_FALSE(tabs->SelectItem(1));
    EXPECT_FALSE(tabs->SelectItem(2));
    EXPECT_EQ(window_->Count(L"tabselect"), 1);
    // The tabselect notification carries the new index in wParam and 0 in lParam.
    EXPECT_EQ(window_->seen.back().wParam, 1u);
    EXPECT_EQ(window_->seen.back().lParam, 0);
    EXPECT_EQ(tabs->GetCurSel(), 1);
    EXPECT_FALSE(window_->FindControl(L"page0")->IsVisible());
    EXPECT_TRUE(window_->FindControl(L"page1")->IsVisible());
}

TEST_F(WindowBehaviourTest, ProgressValueOutsideRangeOrUnchangedIsIgnored)
{
    auto* bar = window_->Find<SkinUI::CProgressUI>(L"bar");
    ASSERT_NE(bar, nullptr);
    // Flushes the paints still pending from opening, so the baseline counts only what the value
    // changes cause.
    skintest::RunPendingMessages();
    const int paints = window_->PaintManager().PaintCount();
    // 100 is accepted and causes one repaint. The repeat is ignored as unchanged, and 101 and -1
    // are refused as out of range.
    bar->SetValue(100);
    skintest::RunPendingMessages();
    EXPECT_EQ(window_->PaintManager().PaintCount(), paints + 1);
    bar->SetValue(100);
    bar->SetValue(101);
    bar->SetValue(-1);
    skintest::RunPendingMessages();
    EXPECT_EQ(window_->PaintManager().PaintCount(), paints + 1);
    EXPECT_EQ(bar->GetValue(), 100);
}

TEST_F(WindowBehaviourTest, OptionGroupsAndSelectChanged)
{
    auto* free = window_->Find<SkinUI::COptionUI>(L"free");
    auto* red = window_->Find<SkinUI::COptionUI>(L"red");
    auto* blue = window_->Find<SkinUI::COptionUI>(L"blue");
    ASSERT_TRUE(free && red && blue);
    EXPECT_TRUE(red->IsSelected());

    // Selecting blue deselects red, its group partner, but only blue raises selectchanged.
    blue->Selected(true);
    EXPECT_TRUE(blue->IsSelected());
    EXPECT_FALSE(red->IsSelected());
    EXPECT_EQ(window_->Count(L"selectchanged", L"blue"), 1);
    EXPECT_EQ(window_->Count(L"selectchanged", L"red"), 0);

    // Neither reselecting blue nor deselecting it raises another notification.
    blue->Selected(true);
    blue->Selected(false);
    EXPECT_EQ(window_->Count(L"selectchanged"), 1);

    // free has no group, so both selecting and deselecting it raise selectchanged.
    free->Selected(true);
    free->Selected(false);
    EXPECT_EQ(window_->Count(L"selectchanged", L"free"), 2);

    window_->seen.clear();
    // (80,110) lies inside red, at x 70-130, y 100-120.
    platform::DeliverClick(Window(), {80, 110});
    skintest::RunPendingMessages();
    // Focus notifications from the click are dropped so that only the click and the selection
    // change, in that order, are checked.
    std::erase_if(window_->seen, [](const auto& seen) { return seen.type == L"setfocus"; });
    ASSERT_EQ(window_->seen.size(), 2u);
    EXPECT_EQ(window_->seen[0].type, L"click");
    EXPECT_EQ(window_->seen[1].type, L"selectchanged");
    EXPECT_TRUE(red->IsSelected());
    // Clicking the option that is already selected keeps it selected and raises nothing.
    platform::DeliverClick(Window(), {80, 110});
    skintest::RunPendingMessages();
    EXPECT_TRUE(red->IsSelected());
    EXPECT_EQ(window_->Count(L"selectchanged"), 1);
}

TEST_F(WindowBehaviourTest, EditTakesTypedTextChineseIncluded)
{
    auto* edit = window_->Find<SkinUI::CEditUI>(L"edit");
    ASSERT_NE(edit, nullptr);
    // The click at (100,145), in the edit row at 130-160, gives the edit focus so the text and
    // keys that follow reach it.
    platform::DeliverClick(Window(), {100, 145});
    platform::DeliverText(Window(), L"D:\\游戏");
    platform::DeliverKey(Window(), platform::VK_BACK);
    platform::DeliverText(Window(), L"戏X");
    platform::DeliverKey(Window(), platform::VK_LEFT);
    platform::DeliverKey(Window(), platform::VK_DELETE);
    skintest::RunPendingMessages();
    EXPECT_EQ(edit->GetText(), L"D:\\游戏");
    // Nine changes: 5 typed characters (`\\` is one), 1 backspace, 2 typed, 1 delete; the left
    // arrow changes nothing. The text goes D:\xy, then D:\x, then D:\xyX; the left arrow puts the
    // caret before X and delete removes it.
    EXPECT_EQ(window_->Count(L"textchanged", L"edit"), 9);

    edit->SetText(L"C:\\TovikVarnel");
    // SetText with a new value raises textchanged, and the same value again does not.
    EXPECT_EQ(window_->Count(L"textchanged", L"edit"), 10);
    edit->SetText(L"C:\\TovikVarnel");
    EXPECT_EQ(window_->Count(L"textchanged", L"edit"), 10);
}

TEST_F(WindowBehaviourTest, ControlTimerRaisesTimerUntilKilled)
{
    auto* bar = window_->FindControl(L"bar");
    // Timer id 1 on the bar, every 20 ms.
    ASSERT_TRUE(window_->PaintManager().SetControlTimer(bar, 1, 20));
    EXPECT_TRUE(testsupport::PumpMessagesUntil([&] { return window_->Count(L"timer", L"bar") >= 2; },
                                               std::chrono::seconds(5)));
    // The timer notification carries the timer id in wParam.
    EXPECT_EQ(window_->seen.back().wParam, 1u);
    ASSERT_TRUE(window_->PaintManager().KillControlTimer(bar, 1));
    const int fired = window_->Count(L"timer");
    // 80 ms is four intervals, so any timer still running would have fired again.
    testsupport::PumpMessagesFor(std::chrono::milliseconds(80));
    EXPECT_EQ(window_->Count(L"timer"), fired);
}

TEST_F(WindowBehaviourTest, CaptionDragsOverPassiveControlsOnly)
{
    platform::RECT bounds;
    platform::GetWindowRect(Window(), bounds);
    // WM_NCHITTEST takes screen coordinates, so the window's origin is added to each client point.
    const auto hitAt = [&](int x, int y) {
        return platform::SendMessage(Window(), platform::WM_NCHITTEST, 0,
                                     platform::MakePointParam(bounds.left + x, bounds.top + y));
    };
    // The skin's caption is the top 40 pixels. Passive controls there, such as the label, report
    // HTCAPTION, while the button reports HTCLIENT so it can be clicked.
    EXPECT_EQ(hitAt(20, 10), platform::HTCAPTION);   // the title label
    EXPECT_EQ(hitAt(220, 30), platform::HTCAPTION);  // the bare title bar
    EXPECT_EQ(hitAt(260, 10), platform::HTCLIENT);   // the button
    EXPECT_EQ(hitAt(20, 60), platform::HTCLIENT);    // below the caption band

    // Dragging from the title label moves the window by the pointer's (30,20) and raises no click.
    platform::DeliverPointerButton(Window(), true, {20, 10});
    platform::DeliverPointerMove(Window(), {50, 30});
    platform::DeliverPointerButton(Window(), false, {50, 30});
    skintest::RunPendingMessages();
    platform::RECT moved;
    platform::GetWindowRect(Window(), moved);
    EXPECT_EQ(moved.left, bounds.left + 30);
    EXPECT_EQ(moved.top, bounds.top + 20);
    EXPECT_EQ(window_->Count(L"click"), 0);
}

TEST_F(WindowBehaviourTest, EscapeClosesAndReturnPressesOnlyAFocusedButton)
{
    // Return with nothing focused raises no click.
    platform::DeliverKey(Window(), platform::VK_RETURN);
    skintest::RunPendingMessages();
    EXPECT_EQ(window_->Count(L"click"), 0);
    // The click presses btn_go once and focuses it, so the Return that follows presses it a second
    // time.
    platform::DeliverClick(Window(), {260, 10});
    skintest::RunPendingMessages();
    platform::DeliverKey(Window(), platform::VK_RETURN);
    skintest::RunPendingMessages();
    EXPECT_TRUE(platform::IsWindow(Window()));
    EXPECT_EQ(window_->Count(L"click", L"btn_go"), 2);

    // The handle is kept so its validity can be checked after Escape destroys the window.
    const platform::HWND window = Window();
    platform::DeliverKey(window, platform::VK_ESCAPE);
    skintest::RunPendingMessages();
    EXPECT_FALSE(platform::IsWindow(window));
}

TEST_F(WindowBehaviourTest, TabMovesFocusInMarkupOrderWithAMarkAndSpaceToggles)
{
    const auto focusName = [&] {
        const SkinUI::CControlUI* focus = window_->PaintManager().GetFocus();
        return focus == nullptr ? std::wstring() : focus->GetName();
    };
    // Focus starts empty, so the first Tab lands on btn_go. Labels and the progress bar are
    // skipped, and after the edit focus wraps back to btn_go.
    const std::vector<std::wstring> order = {L"btn_go", L"free", L"red", L"blue", L"edit", L"btn_go"};
    for (const std::wstring& expected : order) {
        platform::DeliverKey(Window(), platform::VK_TAB);
        skintest::RunPendingMessages();
        EXPECT_EQ(focusName(), expected);
    }
    platform::DeliverKey(Window(), platform::VK_TAB, platform::MK_SHIFT);
    skintest::RunPendingMessages();
    EXPECT_EQ(focusName(), L"edit");
    EXPECT_TRUE(window_->PaintManager().ShowsFocusMark());

    // Hidden controls are skipped.
    window_->FindControl(L"red")->SetVisible(false);
    platform::DeliverKey(Window(), platform::VK_TAB, platform::MK_SHIFT);
    platform::DeliverKey(Window(), platform::VK_TAB, platform::MK_SHIFT);
    skintest::RunPendingMessages();
    EXPECT_EQ(focusName(), L"free");

    auto* free = window_->Find<SkinUI::COptionUI>(L"free");
    // Space toggles the focused ungrouped option on, then off.
    platform::DeliverKey(Window(), platform::VK_SPACE);
    skintest::RunPendingMessages();
    EXPECT_TRUE(free->IsSelected());
    platform::DeliverKey(Window(), platform::VK_SPACE);
    skintest::RunPendingMessages();
    EXPECT_FALSE(free->IsSelected());

    // The mark is drawn: a dark dash on the frame of the focused option, gone after a click.
    const auto markPixels = [&] {
        platform::Frame frame;
        window_->PaintManager().Render(frame);
        const platform::RECT pos = free->GetPos();
        int dark = 0;
        for (int x = pos.left + 2; x < pos.right - 2; ++x) {
            const std::uint32_t pixel = frame.pixels[static_cast<std::size_t>((pos.top + 1) * frame.width + x)];
            dark += (pixel & 0xFF) < 0x40 ? 1 : 0;
        }
        return dark;
    };
    EXPECT_GT(markPixels(), 5);
    // The click on the edit turns the keyboard focus mark off.
    platform::DeliverClick(Window(), {100, 145});
    skintest::RunPendingMessages();
    EXPECT_FALSE(window_->PaintManager().ShowsFocusMark());
    EXPECT_EQ(markPixels(), 0);
}

TEST_F(WindowBehaviourTest, TooltipShowsAfterTheHoverDelayAndHidesOnLeave)
{
    // Freezing the tick count lets the test step through the hover delay exactly.
    platform::FreezeTickCount(50000);
    // (265,10) is over btn_go, which has a tooltip.
    platform::DeliverPointerMove(Window(), {265, 10});
    skintest::RunPendingMessages();
    // One millisecond short of the delay, so no tooltip is shown yet.
    platform::AdvanceTickCount(SkinUI::CPaintManagerUI::kToolTipDelayMs - 1);
    skintest::RunPendingMessages();
    EXPECT_EQ(window_->PaintManager().GetShownToolTip(), nullptr);
    platform::AdvanceTickCount(1);
    skintest::RunPendingMessages();
    const SkinUI::CToolTipWnd* tip = window_->PaintManager().GetShownToolTip();
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->Text(), L"出发");

    // Moving to the edit, which has no tooltip, hides the shown tip.
    platform::DeliverPointerMove(Window(), {100, 150});
    skintest::RunPendingMessages();
    EXPECT_EQ(window_->PaintManager().GetShownToolTip(), nullptr);
    // A control without a tooltip shows none, however long the pointer rests.
    platform::AdvanceTickCount(10 * SkinUI::CPaintManagerUI::kToolTipDelayMs);
    skintest::RunPendingMessages();
    EXPECT_EQ(window_->PaintManager().GetShownToolTip(), nullptr);
    // Restores the real clock so later tests are not affected.
    platform::UseRealTickCount();
}

TEST_F(WindowBehaviourTest, MinimiseButtonNameMinimises)
{
    // btn_min covers x 0-20 and btn_close x 20-40. No handler is attached, so the effects checked
    // below come from the names alone.
    directory_.Write("Min.xml",
                     "<Window size=\"100,50\"><HorizontalLayout><Button name=\"btn_min\" width=\"20\"/>"
                     "<Button name=\"btn_close\" width=\"20\"/></HorizontalLayout></Window>");
    TestSkinWindow small(L"Min.xml", SkinSourceKind::File);
    ASSERT_TRUE(small.Open());
    platform::DeliverClick(small.GetHWND(), {5, 5});
    skintest::RunPendingMessages();
    EXPECT_TRUE(platform::IsIconic(small.GetHWND()));
    const platform::HWND window = small.GetHWND();
    platform::DeliverClick(window, {25, 5});
    skintest::RunPendingMessages();
    // A click on btn_close destroys the window.
    EXPECT_FALSE(platform::IsWindow(window));
}

TEST(SkinLoadingTest, BrokenSkinEndsTheProcessWithCodeOne)
{
    skintest::UseHeadlessDisplay();
    skintest::MarkupDirectory directory;
    directory.Write("Broken.xml", "<Window><Label></Window>");
    // EXPECT_EXIT runs the block in a child process and matches its stderr against the pattern,
    // with the parentheses escaped for the regex. The message includes the file, line and parse
    // error.
    EXPECT_EXIT(
        {
            TestSkinWindow window(L"Broken.xml", SkinSourceKind::File);
            window.Open();
        },
        ::testing::ExitedWithCode(1), "加载资源文件失败 \\(Broken.xml line 1: Unmatched closing tag\\)");
}

}  // namespace
