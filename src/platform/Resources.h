#pragma once

#include <optional>
#include <span>
#include <string>

// Data compiled into the program, found by type and numeric id as the program's own resources
// are. A resource object registers itself when the program starts (see cmake/SkinArchive.cmake);
// the bytes stay valid for the life of the process. Any thread may look up.
namespace platform {

void RegisterResource(const std::wstring& type, int id, std::span<const unsigned char> bytes);
std::optional<std::span<const unsigned char>> FindResource(const std::wstring& type, int id);

}  // namespace platform
