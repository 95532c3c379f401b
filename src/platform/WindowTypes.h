#pragma once

#include <cstdint>
#include <string>

#include "platform/LastError.h"

// The vocabulary of window procedures and message loops, kept in the shapes window code is
// written against.
namespace platform {

// A window handle is a number checked against the window table on every use. Its pointee is
// never defined, so a handle cannot be dereferenced, and a stale one is simply not found.
struct OpaqueWindow;
using HWND = OpaqueWindow*;

using UINT = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using LONG_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using ATOM = std::uint16_t;
using ThreadId = std::uint32_t;

using WNDPROC = LRESULT (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
using TIMERPROC = void (*)(HWND window, UINT message, UINT_PTR timerId, std::uint32_t time);

// The parent that makes a window message-only: never shown, it exists to receive messages.
inline const HWND HWND_MESSAGE = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-3));

struct MSG {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    std::uint32_t time = 0;  // milliseconds of the monotonic clock when the message arose
};

// What WM_NCCREATE and WM_CREATE receive through lParam.
struct CREATESTRUCT {
    void* createParams = nullptr;
    HWND parent = nullptr;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
    std::wstring windowName;
    std::wstring className;
};

struct WNDCLASS {
    std::wstring className;
    WNDPROC windowProcedure = nullptr;
    UINT style = 0;
};

inline constexpr ErrorCode kErrorCannotFindWindowClass = 1407;
inline constexpr ErrorCode kErrorClassAlreadyExists = 1410;
inline constexpr ErrorCode kErrorClassDoesNotExist = 1411;
inline constexpr ErrorCode kErrorClassHasWindows = 1412;
inline constexpr ErrorCode kErrorInvalidIndex = 1413;
inline constexpr ErrorCode kErrorInvalidThreadId = 1444;

}  // namespace platform
