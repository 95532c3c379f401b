#pragma once

#include <cstdint>

// Every outcome of the transport is a (type, code) pair; (0, 0) is success. Start() hands it
// over packed, type in the high 32 bits.
enum ResultType : std::int32_t {
    kResultOk = 0,
    kResultSys = 1,
    kResultCrt = 2,
    kResultUser = 3,
    kResultHttp = 4,
    kResultCurl = 5,
    kResultWebkit = 6,
    kResultDp = 7,
    kResultNet = 8,
};

// Codes of type kResultUser.
inline constexpr std::int32_t kUserAlreadyStarted = -1;
inline constexpr std::int32_t kUserNothingToTransfer = 2005;
inline constexpr std::int32_t kUserIdleTimeout = 3002;
// The answer to a range request does not start where it was asked, or runs past its end.
inline constexpr std::int32_t kUserWrongLength = 2009;
// A byte range whose end lies before its start.
inline constexpr std::int32_t kUserInvalidRange = 3004;
// The transport shut down while the request was listed.
inline constexpr std::int32_t kUserTransportStopped = 3005;
// A command's answer ran past the size its user allows.
inline constexpr std::int32_t kUserAnswerTooLarge = 3006;
// A command's user refused the answer it got (its content cannot be trusted or used).
inline constexpr std::int32_t kUserAnswerRefused = 3007;

// With kResultHttp: a range request answered with something other than 206 (the whole
// resource, as a rule).
inline constexpr std::int32_t kHttpRangeIgnored = 2008;

constexpr std::uint64_t MakeResultPair(std::int32_t type, std::int32_t code)
{
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(type)) << 32) | static_cast<std::uint32_t>(code);
}

constexpr std::int32_t ResultPairType(std::uint64_t pair)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(pair >> 32));
}

constexpr std::int32_t ResultPairCode(std::uint64_t pair)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(pair));
}

// "ok", "sys", ... "net": the keys of the result statistics; null for another type.
const wchar_t* ResultTypeName(std::int32_t type);
