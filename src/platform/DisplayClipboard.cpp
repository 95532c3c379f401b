/*
 * Forwards both selection calls to the active display, copying the text view into a string for its
 * interface.
 */
#include "platform/DisplayClipboard.h"

#include "platform/Display.h"

namespace platform {

void SetSelectionText(Selection selection, std::wstring_view text)
{
    ActiveDisplay().SetSelectionText(selection, std::wstring(text));
}

std::optional<std::wstring> GetSelectionText(Selection selection)
{
    return ActiveDisplay().GetSelectionText(selection);
}

}  // namespace platform
