#pragma once

#include <optional>
#include <string>
#include <string_view>

// Text shared with other programs through the display's selections, as X users know them:
// CLIPBOARD for explicit copy and paste (Ctrl+C, Ctrl+X, Ctrl+V), PRIMARY for "select to copy,
// middle click to paste". On X11 the program owns a selection after setting it and answers
// other clients' requests from its message loop; reading another owner's text waits for its
// answer a short while. Headless, both selections live in the process, so tests play the
// other program. Only the thread that shows windows may call these.
namespace platform {

enum class Selection { Clipboard, Primary };

// Makes the program the owner of the selection, holding `text`.
void SetSelectionText(Selection selection, std::wstring_view text);
// The selection's text, from whichever program owns it; nothing when it is empty, not text,
// or its owner does not answer in time.
std::optional<std::wstring> GetSelectionText(Selection selection);

}  // namespace platform
