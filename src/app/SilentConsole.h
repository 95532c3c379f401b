#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The lines a silent install writes to standard error for a person in a shell: the download's
// progress once a second, like the fetch tool's, and one last line with the result (and on
// failure the reason in words). Writes progress, stages and success only when `enabled`, which
// the program entry sets when standard error is a terminal; a failure is always written, so
// that a script which ran the installer can tell why. Main thread only.
class SilentConsole {
public:
    explicit SilentConsole(bool enabled) : enabled_(enabled) {}

    bool Enabled() const { return enabled_; }
    // At most one line a second; `now` is the tick count.
    void Progress(std::int64_t total, std::int64_t done, std::uint32_t speed, std::uint32_t now);
    void Stage(const std::wstring& text);
    void Result(bool succeeded, const std::wstring& text);

private:
    void Line(const std::wstring& text);
    static void Write(const std::wstring& text);

    bool enabled_;
    std::optional<std::uint32_t> lastProgressTick_;
};
