#include "platform/Display.h"

#include "platform/DebugOutput.h"
#include "platform/Environment.h"

namespace platform {

namespace {

std::unique_ptr<Display> ChooseDisplay()
{
    if (GetEnvironmentVariable("VNMINI_DISPLAY").value_or("") == "headless") {
        return MakeHeadlessDisplay();
    }
    if (auto x11 = MakeX11Display("")) {
        return x11;
    }
    OutputDebugString(L"no X display reachable: windows are drawn headless\n");
    return MakeHeadlessDisplay();
}

}  // namespace

Display& ActiveDisplay()
{
    // Never destroyed: the thread's message queue it is registered with may already be gone
    // when static objects are.
    static Display* const display = ChooseDisplay().release();
    return *display;
}

}  // namespace platform
