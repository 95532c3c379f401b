/*
 * Helpers for skin tests. They select the headless display, drain the message queue, and point
 * skin resources at either a fresh per-test directory or the embedded archive. They also provide a
 * window that records notifications and readers for PNG files. MarkupDirectory and UseEmbeddedSkin
 * both release the archive of the CSkinResources singleton before pointing it elsewhere, so the
 * latest call decides where skin files come from.
 */
#include "skinsupport/SkinTestSupport.h"

#include <cairo.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <utility>

#include "platform/DisplayWindows.h"
#include "platform/Environment.h"
#include "platform/MessageLoop.h"
#include "platform/PathMapping.h"
#include "platform/Window.h"
#include "support/TestHome.h"
#include "uitoolkit/SkinResources.h"

namespace skintest {

void UseHeadlessDisplay()
{
    platform::SetEnvironmentVariable("VNMINI_DISPLAY", "headless");
}

void RunPendingMessages()
{
    platform::MSG message;
    // PeekMessage with PM_REMOVE returns false once the queue is empty, so the loop ends without
    // blocking.
    while (platform::PeekMessage(message, nullptr, 0, 0, platform::PM_REMOVE)) {
        platform::TranslateMessage(message);
        platform::DispatchMessage(message);
    }
}

MarkupDirectory::MarkupDirectory()
{
    // A counter shared by every MarkupDirectory, giving skin1, skin2 and so on, so no two
    // directories in one run coincide.
    static int serial = 0;
    const auto directory = testsupport::TestRoot() / "c" / ("skin" + std::to_string(++serial));
    std::filesystem::create_directories(directory);
    hostDirectory_ = directory.string();
    auto& resources = SkinUI::CSkinResources::Instance();
    // Releasing the archive makes skin files come from the new directory rather than from an
    // archive loaded earlier.
    resources.ReleaseArchive();
    // The host path is converted with ToSystemPath before the resource layer gets it.
    resources.SetResourcePath(platform::ToSystemPath(hostDirectory_));
}

void MarkupDirectory::Write(const std::string& name, const std::string& bytes) const
{
    // Binary mode writes the bytes unchanged. The temporary stream closes the file at the end of
    // the statement.
    std::ofstream(hostDirectory_ + "/" + name, std::ios::binary) << bytes;
}

void UseEmbeddedSkin()
{
    auto& resources = SkinUI::CSkinResources::Instance();
    resources.ReleaseArchive();
    resources.LoadResourceArchiveOnce(150);
}

TestSkinWindow::TestSkinWindow(std::wstring skinFile, SkinUI::SkinSourceKind source)
    : skinFile_(std::move(skinFile)), source_(source)
{
}

TestSkinWindow::~TestSkinWindow()
{
    // The handle is null if Open failed or was never called, and the window may already be
    // destroyed.
    if (GetHWND() != nullptr && platform::IsWindow(GetHWND())) {
        platform::DestroyWindow(GetHWND());
    }
}

bool TestSkinWindow::Open()
{
    if (Create(nullptr, L"test", platform::WS_POPUP, 0) == nullptr) {
        return false;
    }
    Centre();
    Show(true, false);
    RunPendingMessages();
    return true;
}

void TestSkinWindow::Notify(SkinUI::Notification& msg)
{
    // A notification without a sender is recorded with an empty name. It is then passed to the
    // base class, so default handling still runs.
    seen.push_back({msg.type, msg.sender != nullptr ? msg.sender->GetName() : L"", msg.wParam, msg.lParam});
    CSkinWindowBase::Notify(msg);
}

int TestSkinWindow::Count(const std::wstring& type, const std::wstring& sender) const
{
    int count = 0;
    for (const SeenNotification& notification : seen) {
        // An empty `sender` matches notifications from every sender.
        if (notification.type == type && (sender.empty() || notification.sender == sender)) {
            ++count;
        }
    }
    return count;
}

std::uint32_t PixelAt(const std::string& pngPath, int x, int y)
{
    cairo_surface_t* image = cairo_image_surface_create_from_png(pngPath.c_str());
    std::uint32_t pixel = 0;
    // Returns 0 when the file fails to load or (x, y) lies outside the image.
    if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS && x >= 0 && y >= 0 &&
        x < cairo_image_surface_get_width(image) && y < cairo_image_surface_get_height(image)) {
        // Rows are `stride` bytes apart, which can be more than the width times 4 bytes, so the
        // row start comes from the stride.
        const unsigned char* row = cairo_image_surface_get_data(image) + y * cairo_image_surface_get_stride(image);
        pixel = reinterpret_cast<const std::uint32_t*>(row)[x];
    }
    cairo_surface_destroy(image);
    return pixel;
}

SkinUI::SIZE PngSize(const std::string& pngPath)
{
    cairo_surface_t* image = cairo_image_surface_create_from_png(pngPath.c_str());
    SkinUI::SIZE size{cairo_image_surface_get_width(image), cairo_image_surface_get_height(image)};
    // The surface is destroyed once width and height have been read, so each call frees what it
    // loaded.
    cairo_surface_destroy(image);
    return size;
}

}  // namespace skintest
