#pragma once

#include <json/value.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace deployment {

// Strict readers for option and switch objects: a wrong type or an unknown key is an error
// (std::invalid_argument) rather than a silently ignored setting.
void RequireObjectWithKeys(const Json::Value& json, std::string_view what,
                           std::initializer_list<std::string_view> allowedKeys);
std::uint64_t ReadUnsigned(const Json::Value& json, const char* key);
// An integer from `lowest` to `highest`; anything outside is an error, never cut to fit.
std::uint64_t ReadUnsignedInRange(const Json::Value& json, const char* key, std::uint64_t lowest,
                                  std::uint64_t highest);
std::int64_t ReadSigned(const Json::Value& json, const char* key);
std::string ReadString(const Json::Value& json, const char* key);
bool ReadBool(const Json::Value& json, const char* key);

}  // namespace deployment
