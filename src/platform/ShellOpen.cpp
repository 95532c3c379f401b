/*
 * Hands a URL or system path to xdg-open, started as a separate host program, and turns each
 * failure into a ShellExecute-style code.
 */
#include "platform/ShellOpen.h"

#include <filesystem>
#include <string>

#include "platform/LastError.h"
#include "platform/PathMapping.h"
#include "platform/Process.h"
#include "platform/ProgramSearch.h"
#include "platform/TextConversion.h"

namespace platform {

namespace {

// Any value above 32 reports success to callers.
constexpr std::intptr_t kShellSuccess = 42;
constexpr std::intptr_t kShellLastErrorCode = 32;

bool IsSystemPath(std::wstring_view target)
{
    return target.size() >= 2 && target[1] == L':' &&
           ((target[0] >= L'A' && target[0] <= L'Z') || (target[0] >= L'a' && target[0] <= L'z'));
}

}  // namespace

std::intptr_t ShellOpen(std::wstring_view target)
{
    std::string argument = WideToUtf8(target);
    // Only a drive-letter prefix such as "C:" marks a file; anything else, such as a URL, reaches
    // xdg-open unchanged.
    if (IsSystemPath(target)) {
        const auto hostPath = ToHostPath(target);
        if (!hostPath) {
            return kErrorPathNotFound;
        }
        std::error_code error;
        if (!std::filesystem::exists(*hostPath, error)) {
            return kErrorFileNotFound;
        }
        argument = *hostPath;
    }
    const auto opener = FindProgramOnPath("xdg-open");
    if (!opener) {
        return kShellErrorNoAssociation;
    }
    if (!StartHostProgram({*opener, {*opener, argument}})) {
        const ErrorCode error = GetLastError();
        // A last error from 1 to 32 is passed through. Zero or a larger code becomes 5, so a
        // failure is never mistaken for success.
        return error != kErrorSuccess && error <= kShellLastErrorCode ? error : kErrorAccessDenied;
    }
    return kShellSuccess;
}

}  // namespace platform
