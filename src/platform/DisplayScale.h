#pragma once

#include <optional>
#include <string_view>

namespace platform {

// The scale asked for through VNMINI_SCALE ("2", "1.5"), when it is a number from 0.5 to 4.
std::optional<double> ScaleFromEnvironment();
// The scale of a font resolution in dots per inch (96 is 1), from 0.5 to 4; none otherwise.
std::optional<double> ScaleFromDpi(std::string_view dpiText);

}  // namespace platform
