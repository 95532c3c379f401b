#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "platform/WindowTypes.h"

namespace platform::testing {

// A message-only (or child) window of the calling thread that records every message it gets
// and lets a test answer them. Messages the handler leaves alone go to DefWindowProc.
class ScriptedWindow {
public:
    using Handler = std::function<std::optional<LRESULT>(UINT message, WPARAM wParam, LPARAM lParam)>;

    explicit ScriptedWindow(Handler handler = {}, HWND parent = HWND_MESSAGE);
    ~ScriptedWindow();
    ScriptedWindow(const ScriptedWindow&) = delete;
    ScriptedWindow& operator=(const ScriptedWindow&) = delete;

    HWND Handle() const { return handle_; }
    const std::vector<MSG>& Received() const { return received_; }
    std::vector<UINT> ReceivedIds() const;
    int CountOf(UINT message, WPARAM wParam) const;
    // The createParams seen by WM_NCCREATE and WM_CREATE.
    std::vector<void*> CreateParamsSeen() const { return createParamsSeen_; }

    static const wchar_t* ClassName();

private:
    static LRESULT Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    Handler handler_;
    std::vector<MSG> received_;
    std::vector<void*> createParamsSeen_;
    HWND handle_ = nullptr;
};

// A message-only window of a class that only uses DefWindowProc.
HWND CreatePlainWindow();

// Runs GetMessage/DispatchMessage on the calling thread until `done` holds or `limit` passes
// (measured by a thread timer, so the loop itself never polls). Returns `done()`.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20));

}  // namespace platform::testing
