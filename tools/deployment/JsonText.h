#pragma once

#include <json/value.h>

#include <optional>
#include <string>
#include <string_view>

namespace deployment {

std::optional<Json::Value> ParseJson(std::string_view text, std::string* errors = nullptr);
// One line, no indentation.
std::string CompactJson(const Json::Value& value);

}  // namespace deployment
