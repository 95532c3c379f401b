#include "platform/Display.h"

#include "platform/DebugOutput.h"
#include "platform/Environment.h"

namespace platform {

namespace {

struct ChosenDisplay {
    Display* display;
    bool fallback;
};

ChosenDisplay ChooseDisplay()
{
    if (GetEnvironmentVariable("VNMINI_DISPLAY").value_or("") == "headless") {
        return {MakeHeadlessDisplay().release(), false};
    }
    if (auto x11 = MakeX11Display("")) {
        return {x11.release(), false};
    }
    OutputDebugString(L"no X display reachable: windows are drawn headless\n");
    return {MakeHeadlessDisplay().release(), true};
}

const ChosenDisplay& Chosen()
{
    // Never destroyed: the thread's message queue it is registered with may already be gone
    // when static objects are.
    static const ChosenDisplay chosen = ChooseDisplay();
    return chosen;
}

}  // namespace

Display& ActiveDisplay()
{
    return *Chosen().display;
}

bool NoDisplayAnswered()
{
    return Chosen().fallback;
}

}  // namespace platform
