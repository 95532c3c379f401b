/*
 * Opens the installer skin from its embedded zip resource on a headless display and checks three
 * states: the welcome page, the page with the directory panel open, and the progress page at forty
 * percent. Each test gets a fresh TestSkinWindow from SetUp, which pumps messages long enough for
 * the shadow companion to appear before any snapshot. Snapshot writes a PNG under ./snapshots and
 * returns its path, which PngSize and PixelAt then read. Snapshot coordinates are offset by the
 * shadow border, and snapshot sizes are 10 larger on each axis (5+5 across, 4+6 down).
 */
#include <gtest/gtest.h>

#include <cairo.h>

#include <chrono>
#include <filesystem>

#include "platform/DisplayWindows.h"
#include "support/MessagePump.h"
#include "uitoolkit/ButtonUI.h"
#include "uitoolkit/OptionUI.h"
#include "uitoolkit/ProgressUI.h"
#include "skinsupport/SkinTestSupport.h"
#include "uitoolkit/TabLayoutUI.h"

namespace {

using skintest::PixelAt;
using skintest::TestSkinWindow;

// The shadow companion sits around the window by its "shadowborder" (5,4,5,6), so a snapshot
// has the window's own pixels at this offset.
constexpr int kShadowLeft = 5;
constexpr int kShadowTop = 4;

// Reads one 32-bit pixel from a cairo image surface, with alpha in the top byte as the caller's
// `>> 24` assumes. The flush makes pending drawing visible in the raw data. The stride is used
// because rows may be padded past width*4. Nothing checks bounds, so x and y must lie inside the
// image.
std::uint32_t ImagePixel(cairo_surface_t* image, int x, int y)
{
    cairo_surface_flush(image);
    const unsigned char* row = cairo_image_surface_get_data(image) + y * cairo_image_surface_get_stride(image);
    return reinterpret_cast<const std::uint32_t*>(row)[x];
}

class InstallerSkinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        skintest::UseHeadlessDisplay();
        skintest::UseEmbeddedSkin();
        // The directory must exist before SnapshotWindow writes into it. The call does nothing if
        // it is already there.
        std::filesystem::create_directories(SnapshotDirectory());
        window_ = std::make_unique<TestSkinWindow>(L"InstallPackages.xml", SkinUI::SkinSourceKind::ZipResource);
        ASSERT_TRUE(window_->Open());
        // The shadow shows itself one second after the window is made.
        testsupport::PumpMessagesFor(std::chrono::milliseconds(1100));
    }

    // Resolved against the current working directory, so snapshots land wherever the test runner
    // was started.
    static std::filesystem::path SnapshotDirectory() { return std::filesystem::current_path() / "snapshots"; }

    std::string Snapshot(const std::string& name)
    {
        const std::string path = (SnapshotDirectory() / name).string();
        // EXPECT rather than ASSERT, so the path is still returned on failure; later PixelAt or
        // PngSize calls on it then fail on their own.
        EXPECT_TRUE(platform::SnapshotWindow(window_->GetHWND(), path));
        return path;
    }

    // Grows or shrinks the window by `delta` pixels as the installer window does.
    void ResizeBy(int delta)
    {
        platform::RECT bounds;
        // Keeps left, top and width and changes only the height. RunPendingMessages lets the
        // resize and relayout finish before the caller reads control positions.
        platform::GetWindowRect(window_->GetHWND(), bounds);
        platform::SetWindowPos(window_->GetHWND(), nullptr, bounds.left, bounds.top, bounds.Width(),
                               bounds.Height() + delta, platform::SWP_FRAMECHANGED);
        skintest::RunPendingMessages();
    }

    std::unique_ptr<TestSkinWindow> window_;
};

TEST_F(InstallerSkinTest, WelcomePageShowsTheInstallButtonWhereTheSkinPutsIt)
{
    const auto path = Snapshot("installer-welcome.png");
    const auto size = skintest::PngSize(path);
    // A 540x355 window plus the shadow border (5 left, 5 right, 4 top, 6 bottom).
    EXPECT_EQ(size.cx, 540 + 10);
    EXPECT_EQ(size.cy, 355 + 10);

    auto* install = window_->FindControl(L"btn_install");
    ASSERT_NE(install, nullptr);
    EXPECT_EQ(install->GetPos().left, 104);
    EXPECT_EQ(install->GetPos().top, 235);
    EXPECT_EQ(install->GetWidth(), 332);
    EXPECT_EQ(install->GetHeight(), 57);

    cairo_surface_t* button = window_->PaintManager().GetImage(L"install_btn_nor.png");
    ASSERT_NE(button, nullptr);
    // The probes are the first pixel, the centre, the last pixel and one interior point of the
    // 332x57 button image.
    const std::pair<int, int> probes[] = {{0, 0}, {166, 28}, {331, 56}, {20, 40}};
    for (const auto& [x, y] : probes) {
        const std::uint32_t expected = ImagePixel(button, x, y);
        // Only fully opaque image pixels are compared, because translucent ones blend with
        // whatever lies underneath in the snapshot.
        if ((expected >> 24) == 0xFF) {
            // For example, probe (166,28) is read at snapshot (5+104+166, 4+235+28) = (275, 267).
            EXPECT_EQ(PixelAt(path, kShadowLeft + 104 + x, kShadowTop + 235 + y), expected) << x << "," << y;
        }
    }
    auto* agree = window_->FindControl(L"opt_agree");
    ASSERT_NE(agree, nullptr);
    EXPECT_TRUE(static_cast<SkinUI::COptionUI*>(agree->GetInterface(L"Option"))->IsSelected());
    EXPECT_EQ(agree->GetPos().top, 326);
    // x=2 lies inside the 5-pixel left shadow band, so nonzero alpha there can only come from the
    // shadow.
    EXPECT_NE(PixelAt(path, 2, 180) >> 24, 0u) << "the shadow is drawn around the window";
}

TEST_F(InstallerSkinTest, OpenDirectoryPanelMakesTheWindow435High)
{
    auto* panel = window_->FindControl(L"about_free");
    ASSERT_NE(panel, nullptr);
    // The window grows by the panel's fixed height before the panel is shown. The assertions below
    // imply 80 (325 to 405), which gives 355+80 = 435.
    ResizeBy(panel->GetFixedHeight());
    panel->SetVisible(true);
    auto* edit = window_->FindControl(L"edit_input");
    edit->SetText(L"C:\\Program Files\\TovikVarnel");
    static_cast<SkinUI::CControlUI*>(window_->FindControl(L"lb_tip"))->SetText(L"所需空间：150MB  可用空间：20.5GB");
    window_->FindControl(L"btn_free")->SetBkImage(L"file='icon_up.png' dest='0,0,15,15'");
    skintest::RunPendingMessages();
    testsupport::PumpMessagesFor(std::chrono::milliseconds(50));

    const auto path = Snapshot("installer-directory-panel.png");
    EXPECT_EQ(skintest::PngSize(path).cy, 435 + 10);
    EXPECT_EQ(panel->GetPos().top, 325);
    EXPECT_EQ(panel->GetPos().bottom, 405);
    EXPECT_EQ(edit->GetPos().left, 16);
    EXPECT_EQ(edit->GetPos().top, 330);
    // opt_agree moves from 326 to 406, down by the panel's 80 pixels. btn_install floats at a
    // fixed offset and stays at 235.
    EXPECT_EQ(window_->FindControl(L"opt_agree")->GetPos().top, 406);
    EXPECT_EQ(window_->FindControl(L"btn_install")->GetPos().top, 235);
}

TEST_F(InstallerSkinTest, ProgressPageAtFortyPercent)
{
    auto* tabs = static_cast<SkinUI::CTabLayoutUI*>(window_->FindControl(L"tb_main")->GetInterface(L"TabLayout"));
    // Shrinks the window to 355-36 = 319, the height used below.
    ResizeBy(-36);
    ASSERT_TRUE(tabs->SelectItem(1));
    // The page is laid out with the next paint; its bar has no width before.
    skintest::RunPendingMessages();
    auto* bar = window_->FindControl(L"pro_InstallProgress");
    ASSERT_NE(bar, nullptr);
    // The fill is 40% of 90% of the bar's width, truncated; a 500-pixel bar, for instance, gives
    // 0.4*500*0.9 = 180.
    const int pos = static_cast<int>(0.4 * bar->GetWidth() * 0.9);
    // The source takes rows 10 to 16 of the image, and dest stretches them over the first `pos`
    // pixels and 6 rows of the bar.
    bar->SetBkImage(L" file='progress_fore.png' source='0,10,470,16'  dest='0,0," + std::to_wstring(pos) + L",6' ");
    const int height = 355 - 36;
    auto* bubble = window_->FindControl(L"lb_tip1");
    bubble->SetVisible(true);
    // A 28-pixel-wide bubble centred on the fill's end, 23 pixels tall, ending 11 pixels above the
    // window's bottom.
    bubble->SetPos({pos - 14, height - 34, pos + 14, height - 11});
    // The label divides by 500, not by the bar width; pos 180 would read 36%.
    bubble->SetText(std::to_wstring(static_cast<int>(pos / 500.0 * 100.0)) + L"%");
    skintest::RunPendingMessages();

    const auto path = Snapshot("installer-progress-40.png");
    EXPECT_EQ(skintest::PngSize(path).cy, height + 10);
    EXPECT_EQ(bar->GetPos().top, height - 6);
    cairo_surface_t* fore = window_->PaintManager().GetImage(L"progress_fore.png");
    ASSERT_NE(fore, nullptr);
    // Row height-3 lies in the middle of the 6-pixel bar. The unfilled sample at pos+100 assumes
    // the bar is at least that wide.
    const std::uint32_t filled = PixelAt(path, kShadowLeft + pos / 2, kShadowTop + height - 3);
    const std::uint32_t empty = PixelAt(path, kShadowLeft + pos + 100, kShadowTop + height - 3);
    EXPECT_EQ(empty, 0xFFFFFFFFu);
    EXPECT_NE(filled, empty);
    EXPECT_EQ(bubble->GetPos().left, pos - 14);
}

}  // namespace
