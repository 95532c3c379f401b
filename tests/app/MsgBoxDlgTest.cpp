#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "app/MsgBoxDlg.h"
#include "platform/DisplayInput.h"
#include "platform/DisplayWindows.h"
#include "platform/MessageSending.h"
#include "platform/Messages.h"
#include "platform/TextConversion.h"
#include "skinsupport/SkinTestSupport.h"
#include "support/MessagePump.h"

namespace {

platform::POINT CentreOf(const SkinUI::CControlUI* control)
{
    const auto& rect = control->GetPos();
    return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

class MsgBoxDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        skintest::UseHeadlessDisplay();
        skintest::UseEmbeddedSkin();
    }

    // Creates, centres and shows a box the way the installer does, painted once.
    CMsgBoxDlg* Open(const std::wstring& text = L"是否退出安装？", const std::wstring& title = L"退出安装",
                     const std::wstring& code = L"")
    {
        auto* box = new CMsgBoxDlg(text, title, code);
        EXPECT_TRUE(box->Open(nullptr));
        skintest::RunPendingMessages();
        return box;
    }

    platform::POINT Where(CMsgBoxDlg* box, const wchar_t* name) { return CentreOf(box->FindControl(name)); }
};

TEST_F(MsgBoxDlgTest, ButtonsGiveTheirResults)
{
    const struct {
        const wchar_t* button;
        unsigned result;
    } cases[] = {{L"btn_ok", 1}, {L"btn_cancel", 2}, {L"btn_close", 2}};
    for (const auto& clickCase : cases) {
        CMsgBoxDlg* box = Open();
        platform::DeliverClick(box->GetHWND(), Where(box, clickCase.button));
        EXPECT_EQ(box->RunModal(), clickCase.result) << platform::WideToUtf8(clickCase.button);
    }
}

TEST_F(MsgBoxDlgTest, ReturnAndEscapeLeaveTheBoxOpen)
{
    CMsgBoxDlg* box = Open();
    const platform::HWND window = box->GetHWND();
    platform::DeliverKey(window, platform::VK_RETURN);
    platform::DeliverKey(window, platform::VK_ESCAPE);
    platform::DeliverClick(window, Where(box, L"btn_cancel"));
    EXPECT_EQ(box->RunModal(), 2u);
}

TEST_F(MsgBoxDlgTest, LabelsCarryTheTextsAndAHiddenCancelCannotAnswer)
{
    CMsgBoxDlg* box = Open(L"连接超时，请检查网络是否正常", L"提示信息", L"code:28 type:5");
    EXPECT_EQ(box->FindControl(L"lb_text")->GetText(), L"连接超时，请检查网络是否正常");
    EXPECT_EQ(box->FindControl(L"lb_title")->GetText(), L"提示信息");
    EXPECT_EQ(box->FindControl(L"lb_code")->GetText(), L"code:28 type:5");
    EXPECT_EQ(box->FindControl(L"btn_ok")->GetText(), L"确定");

    const platform::POINT cancel = Where(box, L"btn_cancel");
    box->FindControl(L"hlt_btn_0")->SetVisible(false);
    skintest::RunPendingMessages();
    // The OK button moves into the place the cancel button left.
    const platform::POINT ok = Where(box, L"btn_ok");
    EXPECT_EQ(ok.x, cancel.x);
    platform::DeliverClick(box->GetHWND(), ok);
    EXPECT_EQ(box->RunModal(), 1u);
}

TEST_F(MsgBoxDlgTest, CloseFromOutsideEndsWithItsCode)
{
    CMsgBoxDlg* box = Open();
    box->Close(1);
    EXPECT_EQ(box->RunModal(), 1u);
    CMsgBoxDlg* second = Open();
    second->Close(2);
    EXPECT_EQ(second->RunModal(), 2u);
}

TEST_F(MsgBoxDlgTest, SnapshotShowsTheBoxWithItsShadow)
{
    CMsgBoxDlg* box = Open();
    testsupport::PumpMessagesFor(std::chrono::milliseconds(1100));
    const auto directory = std::filesystem::current_path() / "snapshots";
    std::filesystem::create_directories(directory);
    const std::string path = (directory / "message-box.png").string();
    ASSERT_TRUE(platform::SnapshotWindow(box->GetHWND(), path));
    const auto size = skintest::PngSize(path);
    EXPECT_EQ(size.cx, 280 + 10);
    EXPECT_EQ(size.cy, 115 + 10);
    // The title bar's colour under the title, inside the shadow's border.
    EXPECT_EQ(skintest::PixelAt(path, 5 + 200, 4 + 28), 0xFF00396Au);
    platform::DeliverClick(box->GetHWND(), Where(box, L"btn_ok"));
    EXPECT_EQ(box->RunModal(), 1u);
}

}  // namespace
