// The skin archive inside the program: the zip packed from src/skin/ at build time, linked in
// as bytes and registered as the resource "ZIPRES" 150 before main runs.
#include <span>

#include "platform/Resources.h"

asm(".section .rodata\n"
    ".balign 16\n"
    "vnmini_skin_archive_begin:\n"
    ".incbin \"" VNMINI_SKIN_ARCHIVE "\"\n"
    "vnmini_skin_archive_end:\n"
    ".previous\n");

extern "C" const unsigned char vnmini_skin_archive_begin[];
extern "C" const unsigned char vnmini_skin_archive_end[];

namespace {

const bool registered = [] {
    platform::RegisterResource(L"ZIPRES", 150,
                               std::span<const unsigned char>(vnmini_skin_archive_begin, vnmini_skin_archive_end));
    return true;
}();

}  // namespace
