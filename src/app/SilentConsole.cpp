/*
 * Writes silent-install messages to standard error with a program prefix, throttling download
 * progress to one line a second and suppressing all but failures when disabled.
 */
#include "app/SilentConsole.h"

#include <cstdio>

#include "text/Format.h"
#include "text/StringUtils.h"
#include "util/CommonUtils.h"

namespace {

constexpr std::uint32_t kProgressIntervalMs = 1000;

}  // namespace

void SilentConsole::Line(const std::wstring& text)
{
    if (enabled_) {
        Write(text);
    }
}

void SilentConsole::Write(const std::wstring& text)
{
    std::fprintf(stderr, "vnminiinstall: %s\n", WideToUtf8(text).c_str());
    std::fflush(stderr);
}

void SilentConsole::Progress(std::int64_t total, std::int64_t done, std::uint32_t speed, std::uint32_t now)
{
    // Unsigned subtraction survives tick-count wraparound: last 0xFFFFFF00 and now 0x2E8 differ by
    // 1000. The first call always passes.
    if (lastProgressTick_ && now - *lastProgressTick_ < kProgressIntervalMs) {
        return;
    }
    // Updated even when disabled, since Line alone checks enabled_.
    lastProgressTick_ = now;
    // A total of 0 or less shows 0% instead of dividing by zero.
    const int percent = total > 0 ? static_cast<int>(done * 100 / total) : 0;
    Line(FormatW(L"downloading %s/%s (%d%%)  %s/s", CommonUtils::FormatSize(static_cast<std::uint64_t>(done), true).c_str(),
                 CommonUtils::FormatSize(static_cast<std::uint64_t>(total), true).c_str(), percent,
                 CommonUtils::FormatSize(speed, true).c_str()));
}

void SilentConsole::Stage(const std::wstring& text)
{
    Line(text);
}

void SilentConsole::Result(bool succeeded, const std::wstring& text)
{
    if (succeeded) {
        Line(L"done: " + text);
        return;
    }
    // Write, not Line: a failure bypasses enabled_ so scripts always see it.
    Write(L"failed: " + text);
}
