#pragma once

#include <string>
#include <string_view>

namespace platform {

// Asks the user for a directory with zenity's directory chooser, starting at `initialFolder`
// (a system path; none when empty), and blocks the calling thread until the answer. Returns
// the chosen directory as a system path; empty when the user cancelled, zenity is not
// installed, or no drive holds the choice.
std::wstring BrowseForFolder(std::wstring_view title, std::wstring_view initialFolder);

}  // namespace platform
