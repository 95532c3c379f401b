#pragma once

#include <cstdint>
#include <string>

#include "uitoolkit/UIDefines.h"

// The arithmetic of the installer's progress page: one bar whose first 90 % follow the
// downloaded bytes and whose last 10 % follow a timed install-phase counter (the silent package
// installer reports nothing while it runs), a percentage bubble that travels with the bar's
// end, and the advertisement rotation. Pure functions of their arguments; any thread.
class ProgressDisplay {
public:
    // The install-phase counter is complete here.
    static constexpr int kFakeProgressComplete = 900;
    // The bubble appears only beyond this bar length.
    static constexpr int kBubbleMinLength = 28;

    // Bar length in pixels for a bar `width` pixels wide; 0 before the first report.
    static int BarLength(std::int64_t totalBytes, std::int64_t doneBytes, int fakeProgress, int width);
    // "97%" at the end of the download on a 540-pixel bar: the percentage is of 500 pixels.
    static std::wstring BubbleText(int barLength);
    // The bubble's place, in window coordinates, over the bar's end.
    static SkinUI::RECT BubbleRect(int barLength, int windowHeight);
    // The bar's background image, cut to `barLength` pixels.
    static std::wstring BarImage(int barLength);
    // One 100 ms tick of the install-phase counter: slower as it goes, fast once the install
    // is done.
    static int NextFakeProgress(int value, bool fastFinish);

    static constexpr int kAdvertisementCount = 5;
    // The description shown for a rotation counter value (0 to 4).
    static std::wstring AdvertisementImage(int counter);
    // The counter after one firing of the advertisement timer.
    static int NextAdvertisement(int counter);
};
