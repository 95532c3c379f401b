#pragma once

#include <string>

namespace platform {

inline constexpr int kCsidlCommonAppData = 35;
inline constexpr int kCsidlCommonDocuments = 46;

// The folder as a system path, without a trailing separator. The folders the program uses are
// directories under VNMINI_HOME ("ProgramData", "Public Documents"), created on first use. An
// unknown CSIDL gives an empty path and the last error 87; a folder that cannot be created or
// lies outside every drive gives an empty path with the error set.
std::wstring GetSpecialFolderPath(int csidl);

}  // namespace platform
