#pragma once

#include <cstdint>
#include <string>

// Turns the result pair of a failed configuration fetch or package download into words a
// person can act on, and says whether trying again could help at all (a full disk or an
// unusable directory stays so; a network may come back). Stateless; main thread.
class FailureReason {
public:
    struct Context {
        std::wstring installDir;
        std::int64_t packageSize = 0;   // 0 when no configuration was read
        std::wstring refusal;           // why the last configuration answer was refused
    };

    struct Reason {
        std::wstring text;
        bool final = false;   // retrying cannot succeed
        bool configurationRefused = false;
    };

    // What the window says when every path gave a configuration the installer refused.
    static constexpr const wchar_t* kRefusedPrompt = L"the installer's configuration could not be verified";

    static Reason Describe(std::int32_t et, std::int32_t ec, const Context& context);
};
