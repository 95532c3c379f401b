#pragma once

#include <string>

namespace platform {

// Class names and registered message names compare without regard to case.
std::wstring FoldAtomName(const std::wstring& name);

}  // namespace platform
