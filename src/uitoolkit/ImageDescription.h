#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "uitoolkit/UIDefines.h"

namespace SkinUI {

// What an image attribute says: either a plain file name, or pairs key='value' separated by
// blanks. A malformed pair ends the reading; what came before it holds. Rectangles are
// relative to the control ("dest") or to the image ("source"); absent ones mean the whole.
struct ImageDescription {
    std::wstring file;
    std::optional<RECT> dest;
    std::optional<RECT> source;
    RECT corner;
    bool stretch = true;
    bool center = false;
};

ImageDescription ParseImageDescription(std::wstring_view text);

// "l,t,r,b" read as the toolkit reads integer lists: each item by wcstol base 10, items
// separated by one character. Missing items are 0.
RECT ParseRect(std::wstring_view text);
SIZE ParseSize(std::wstring_view text);
// Hexadecimal AARRGGBB after an optional "#" or "0x".
std::uint32_t ParseColor(std::wstring_view text);
bool ParseBool(std::wstring_view text);

}  // namespace SkinUI
