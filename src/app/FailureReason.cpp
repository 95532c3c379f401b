/*
 * Turns the result type and code of a failed download into text for the user plus flags. A
 * kResultSys result is explained from its error code, using the install directory and, for a full
 * disk, the package size. A zero code means the package could not be moved into place. A few user
 * codes get their own text, and everything else becomes a message that the servers could not be
 * reached, with any recorded refusal appended.
 */
#include "app/FailureReason.h"

#include "engine/DownloadTask.h"
#include "http/ResultPair.h"
#include "text/Format.h"
#include "util/CommonUtils.h"

namespace {

constexpr std::int32_t kAccessDenied = 5;
constexpr std::int32_t kLockViolation = 33;
constexpr std::int32_t kHandleDiskFull = 39;
constexpr std::int32_t kDiskFull = 112;
constexpr std::int32_t kSymbolicLinkRefused = 1921;

// Reached only for kResultSys results. Every case sets the second flag to true, and an unknown
// code falls back to a general directory message that shows the code.
FailureReason::Reason DataFileReason(std::int32_t ec, const FailureReason::Context& context)
{
    const wchar_t* dir = context.installDir.c_str();
    switch (ec) {
    case kDiskFull:
    case kHandleDiskFull:
        return {FormatW(L"the disk of %s is full: the package needs %s free; the partial download was removed", dir,
                        CommonUtils::FormatSize(static_cast<std::uint64_t>(context.packageSize), true).c_str()),
                true};
    case kAccessDenied:
        return {FormatW(L"the install directory %s is not writable (error 5)", dir), true};
    case kLockViolation:
        return {FormatW(L"another download of the package into %s is running (error 33)", dir), true};
    case kSymbolicLinkRefused:
        return {FormatW(L"a download file in %s is a symbolic link, which the installer refuses to write through "
                        L"(error 1921)",
                        dir),
                true};
    default:
        return {FormatW(L"the install directory %s cannot be created or written (error %d)", dir, ec), true};
    }
}

}  // namespace

FailureReason::Reason FailureReason::Describe(std::int32_t et, std::int32_t ec, const Context& context)
{
    if (et == kResultSys) {
        return DataFileReason(ec, context);
    }
    // Here the type is not kResultSys and no code is set, so the type value itself is printed as
    // the error; e.g. et 3 prints "(error 3)".
    if (ec == 0) {
        return {FormatW(L"the downloaded package could not be moved into place in %s (error %d)",
                        context.installDir.c_str(), et),
                true};
    }
    if (et == kResultUser && (ec == kUserAnswerRefused || ec == kUserAnswerTooLarge)) {
        // Every path gave a refused answer: trying them again soon would give the same answers.
        return {context.refusal.empty() ? std::wstring(L"the installer's configuration was refused") : context.refusal,
                true, true};
    }
    if (et == kResultUser && ec == CDownloadTask::kCodeNoSource) {
        // Along with the final fallback, this is the only reason whose second flag is false.
        return {L"no download source is left: every source of the package failed (code 809)", false};
    }
    if (et == kResultUser && ec == CDownloadTask::kCodeInvalidSize) {
        return {L"the configuration names a package size that cannot be downloaded (code 810)", true};
    }
    if (et == kResultUser && ec == CDownloadTask::kCodeCreateFailed) {
        return {FormatW(L"the download file could not be created in %s (code 6)", context.installDir.c_str()), true};
    }
    // The code is printed before the type; the refusal text is appended only when one was
    // recorded.
    std::wstring text = FormatW(L"the installer's servers could not be reached (last error code:%d type:%d)", ec, et);
    if (!context.refusal.empty()) {
        text += L"; an answer was refused: " + context.refusal;
    }
    return {text, false};
}
