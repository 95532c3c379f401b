/*
 * Wraps jsoncpp to parse text into a value and to write a value back out as one compact line.
 */
#include "deployment/JsonText.h"

#include <json/reader.h>
#include <json/writer.h>

#include <memory>

namespace deployment {

std::optional<Json::Value> ParseJson(std::string_view text, std::string* errors)
{
    Json::Value json;
    std::string ignored;
    const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    try {
        // Errors go to the caller's string when one is given, otherwise into a local copy that is
        // discarded. Either way, a failed parse gives nullopt.
        if (!reader->parse(text.data(), text.data() + text.size(), &json, errors ? errors : &ignored)) {
            return std::nullopt;
        }
    } catch (const Json::Exception& error) {
        // The reader throws instead of reporting some errors, such as nesting beyond its limit.
        (errors ? *errors : ignored) = error.what();
        return std::nullopt;
    }
    return json;
}

std::string CompactJson(const Json::Value& value)
{
    Json::StreamWriterBuilder writer;
    // An empty indentation makes the writer put the whole value on a single line.
    writer["indentation"] = "";
    return Json::writeString(writer, value);
}

}  // namespace deployment
