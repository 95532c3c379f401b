#pragma once

#include <string>

// The per-game build configuration compiled into the program as a string table. Any thread.
namespace resources {

inline constexpr int kTag = 1;          // written to tg.id after the install; "0" means none
inline constexpr int kGameId = 2;       // the game the launcher installs, in decimal
inline constexpr int kCaption = 3;      // the installer window's caption

// The string with that id; empty for an id the table does not hold.
std::wstring LoadString(int id);

}  // namespace resources
