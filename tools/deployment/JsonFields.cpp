/*
 * Validates option objects read from JSON, throwing std::invalid_argument with the offending key
 * named in the message. RequireObjectWithKeys checks that the value is an object and rejects any
 * key outside the allowed list. The Read functions then each take one member and insist on its
 * exact JSON type.
 */
#include "deployment/JsonFields.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace deployment {
namespace {

[[noreturn]] void Fail(const char* key, const char* expected)
{
    throw std::invalid_argument(std::string("\"") + key + "\" must be " + expected);
}

}  // namespace

void RequireObjectWithKeys(const Json::Value& json, std::string_view what,
                           std::initializer_list<std::string_view> allowedKeys)
{
    if (!json.isObject()) {
        throw std::invalid_argument(std::string(what) + " must be a JSON object");
    }
    // Only the names that are present are checked here. An allowed key that is absent passes, and
    // is caught instead by the Read call that needs it.
    for (const auto& key : json.getMemberNames()) {
        if (std::find(allowedKeys.begin(), allowedKeys.end(), key) == allowedKeys.end()) {
            throw std::invalid_argument("unknown key \"" + key + "\" in " + std::string(what));
        }
    }
}

std::uint64_t ReadUnsigned(const Json::Value& json, const char* key)
{
    // A missing key reads as null through the const operator[], which fails every type test below.
    // Absence and a wrong type therefore give the same message.
    const auto& value = json[key];
    if (!value.isUInt64()) {
        Fail(key, "a non-negative integer");
    }
    return value.asUInt64();
}

std::uint64_t ReadUnsignedInRange(const Json::Value& json, const char* key, std::uint64_t lowest,
                                  std::uint64_t highest)
{
    const auto value = ReadUnsigned(json, key);
    // Both bounds are inclusive: with lowest 1 and highest 10, the values 1 and 10 pass, while 0
    // and 11 throw.
    if (value < lowest || value > highest) {
        throw std::invalid_argument(std::string("\"") + key + "\" must be " + std::to_string(lowest) + " to " +
                                    std::to_string(highest));
    }
    return value;
}

std::int64_t ReadSigned(const Json::Value& json, const char* key)
{
    const auto& value = json[key];
    // Negative values pass here, unlike ReadUnsigned.
    if (!value.isInt64()) {
        Fail(key, "an integer");
    }
    return value.asInt64();
}

std::string ReadString(const Json::Value& json, const char* key)
{
    const auto& value = json[key];
    if (!value.isString()) {
        Fail(key, "a string");
    }
    return value.asString();
}

bool ReadBool(const Json::Value& json, const char* key)
{
    const auto& value = json[key];
    if (!value.isBool()) {
        Fail(key, "true or false");
    }
    return value.asBool();
}

}  // namespace deployment
