/*
 * Maps a result type to the key of its statistics.
 */
#include "http/ResultPair.h"

#include <array>

const wchar_t* ResultTypeName(std::int32_t type)
{
    static constexpr std::array<const wchar_t*, 9> kNames = {L"ok",  L"sys",    L"crt", L"user", L"http",
                                                             L"curl", L"webkit", L"dp",  L"net"};
    // Indexed by the enum value, so the names follow ResultType's order; a negative type, or one
    // such as 9, gets null.
    if (type < 0 || static_cast<std::size_t>(type) >= kNames.size()) {
        return nullptr;
    }
    return kNames[static_cast<std::size_t>(type)];
}
