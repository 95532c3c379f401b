/*
 * Pure arithmetic for the progress page: bar length, bubble text and position, bar image,
 * install-phase ticks and advertisement rotation.
 */
#include "app/ProgressDisplay.h"

#include "text/Format.h"

int ProgressDisplay::BarLength(std::int64_t totalBytes, std::int64_t doneBytes, int fakeProgress, int width)
{
    if (totalBytes <= 0) {
        return 0;
    }
    // Example: 50 of 100 bytes on a 540-pixel bar gives 0.5 × 540 × 0.9 = 243 pixels. A full
    // download plus kFakeProgressComplete gives 486 + 54 = 540.
    const double downloaded = static_cast<double>(doneBytes) / static_cast<double>(totalBytes) * width * 0.9;
    const double installed = static_cast<double>(fakeProgress) * width * 0.1 / kFakeProgressComplete;
    return static_cast<int>(downloaded + installed);
}

std::wstring ProgressDisplay::BubbleText(int barLength)
{
    // Divides by 500, not by the bar width, so a full 540-pixel bar reads 108%.
    return FormatW(L"%d%%", static_cast<int>(barLength / 500.0 * 100.0));
}

SkinUI::RECT ProgressDisplay::BubbleRect(int barLength, int windowHeight)
{
    // A 28-by-23 box centred horizontally on the bar's end, 11 to 34 pixels above the window's
    // bottom.
    return {barLength - 14, windowHeight - 34, barLength + 14, windowHeight - 11};
}

std::wstring ProgressDisplay::BarImage(int barLength)
{
    return FormatW(L" file='progress_fore.png' source='0,10,470,16'  dest='0,0,%d,6' ", barLength);
}

int ProgressDisplay::NextFakeProgress(int value, bool fastFinish)
{
    // Net steps per tick: +9 once fastFinish is set, +1 above 675, +2 above 450, else +3. For
    // example, 500 becomes 502.
    value += 3;
    if (fastFinish) {
        return value + 6;
    }
    if (value > 675) {
        return value - 2;
    }
    if (value > 450) {
        return value - 1;
    }
    return value;
}

std::wstring ProgressDisplay::AdvertisementImage(int counter)
{
    return FormatW(L"file='ad%02d.png'", counter);
}

int ProgressDisplay::NextAdvertisement(int counter)
{
    // Counts 0, 1, 2, 3 and wraps to 0 once the counter reaches 3.
    return counter >= 3 ? 0 : counter + 1;
}
