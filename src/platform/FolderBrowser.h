#pragma once

#include <string>
#include <string_view>

namespace platform {

// Asks the user for a directory with zenity's directory chooser, starting at `initialFolder`
// (a system path; none when empty). While the chooser is open the calling thread keeps running
// its messages, as a modal dialog's loop does, so its windows keep painting; a WM_QUIT meanwhile
// cancels the wait and is posted again. Returns
// the chosen directory as a system path; empty when the user cancelled, zenity is not
// installed, or no drive holds the choice.
// A failure other than the user's cancel (zenity missing or failing, a choice no drive holds)
// also puts a sentence for the user into `failure`, when given.
std::wstring BrowseForFolder(std::wstring_view title, std::wstring_view initialFolder,
                             std::wstring* failure = nullptr);

}  // namespace platform
