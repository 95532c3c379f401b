/*
 * Converts between JSON text and ProtoValue trees through jsoncpp. Text is parsed with the classic
 * reader, checked against the kind of the target, and walked recursively by JsonInto. In the other
 * direction, ToJson builds a jsoncpp tree that the styled writer prints. Nested values are always
 * built fresh, while the top-level target is merged into.
 */
#include "util/ProtoValueJsonConvertor.h"

#include <json/json.h>

#include <exception>

#include "core/CoreLogHook.h"
#include "core/ProtoValue.h"
#include "text/Format.h"
#include "text/StringUtils.h"

namespace {

void JsonInto(const Json::Value& json, ProtoValue& out);

ProtoValue FromJson(const Json::Value& json)
{
    ProtoValue value;
    JsonInto(json, value);
    return value;
}

// Scalars replace out, while arrays and objects add to what out already holds. An empty JSON array
// or object therefore leaves a null out null.
void JsonInto(const Json::Value& json, ProtoValue& out)
{
    switch (json.type()) {
    case Json::nullValue:
        out = ProtoValue();
        return;
    case Json::intValue:
        out = ProtoValue(json.asInt64());
        return;
    case Json::uintValue:
        out = ProtoValue(static_cast<std::int64_t>(json.asUInt64()));
        return;
    case Json::realValue:
        out = ProtoValue(json.asDouble());
        return;
    case Json::stringValue:
        out = ProtoValue(Utf8ToWide(json.asString()));
        return;
    case Json::booleanValue:
        // True becomes the integer 1 and false becomes 0; no boolean kind is produced.
        out = ProtoValue(json.asBool() ? 1 : 0);
        return;
    case Json::arrayValue:
        for (const Json::Value& element : json) {
            out.append(FromJson(element));
        }
        return;
    case Json::objectValue:
        for (auto member = json.begin(); member != json.end(); ++member) {
            out[Utf8ToWide(member.name())] = FromJson(*member);
        }
        return;
    }
}

// Only a container root is checked. An array may go into a null or array target, an object into a
// null or object target, and any scalar may replace whatever out holds.
bool Accepts(const ProtoValue& out, const Json::Value& json)
{
    if (json.isArray()) {
        return out.type() == ProtoValue::kNull || out.type() == ProtoValue::kArray;
    }
    if (json.isObject()) {
        return out.type() == ProtoValue::kNull || out.type() == ProtoValue::kObject;
    }
    return true;
}

Json::Value ToJson(const ProtoValue& value)
{
    switch (value.type()) {
    case ProtoValue::kInteger:
        return Json::Value(static_cast<Json::Int64>(value.integer()));
    case ProtoValue::kReal:
        return Json::Value(value.real());
    case ProtoValue::kString:
        return Json::Value(WideToUtf8(value.string()));
    case ProtoValue::kArray: {
        Json::Value array(Json::arrayValue);
        for (const ProtoValue& element : value.elements()) {
            array.append(ToJson(element));
        }
        return array;
    }
    case ProtoValue::kObject: {
        Json::Value object(Json::objectValue);
        for (const auto& [key, entry] : value.entries()) {
            object[WideToUtf8(key)] = ToJson(entry);
        }
        return object;
    }
    // Null, byte strings and any other kind come out as JSON null.
    default:
        return Json::Value();
    }
}

// Parses with the classic reader, comments collected; false with the reader's messages.
bool Parse(const std::string& utf8, Json::Value& root, std::string& errors)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    Json::Reader reader;
    try {
        // The third argument keeps comments. Exceptions the reader throws are caught and turned
        // into error text, just like parse errors.
        if (reader.parse(utf8, root, true)) {
            return true;
        }
        errors = reader.getFormattedErrorMessages();
    } catch (const std::exception& error) {
        errors = error.what();
    }
    return false;
#pragma GCC diagnostic pop
}

std::string StyledText(const Json::Value& root)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    Json::StyledWriter writer;
    return writer.write(root);
#pragma GCC diagnostic pop
}

}  // namespace

bool JsonToProtoValue(const std::wstring& text, ProtoValue& out)
{
    Json::Value root;
    std::string errors;
    if (!Parse(WideToUtf8(text), root, errors)) {
        corelog::Write(corelog::kLevelError, __FILE__, __LINE__,
                       FormatW(L"解析 AddGameInvite json失败，data:%s error:%s", text.c_str(), AnsiToWide(errors).c_str()));
        return false;
    }
    // Checked before JsonInto runs, so a refused merge leaves out exactly as it was.
    if (!Accepts(out, root)) {
        return false;
    }
    JsonInto(root, out);
    return true;
}

bool ProtoValueToJson(const ProtoValue& value, std::wstring& text)
{
    // Only a byte string at the top is refused; one nested inside becomes null through ToJson.
    if (value.type() == ProtoValue::kBytes) {
        return false;
    }
    text = Utf8ToWide(StyledText(ToJson(value)));
    return true;
}
