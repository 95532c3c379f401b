/*
 * Turns the command-line words into Options in two passes. The loop fills raw strings through a
 * table from option name to the field it sets, and the checks after it convert and validate those
 * strings. Size and minimum speed go through temporary strings because they become numbers. The
 * digests are lowercased only after their length and digits pass.
 */
#include "FetchOptions.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>

namespace fetch {
namespace {

// The whole text must be a non-negative decimal: "12" passes, while "12k", "-1", "+5" and the
// empty string do not.
std::optional<std::int64_t> ParseCount(const std::string& text)
{
    std::int64_t value = 0;
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (failure != std::errc() || end != text.data() + text.size() || value < 0) {
        return std::nullopt;
    }
    return value;
}

bool IsHex(const std::string& text, std::size_t digits)
{
    return text.size() == digits &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

void ToLower(std::string& text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
}

}  // namespace

std::optional<Options> ParseOptions(const std::vector<std::string>& arguments, std::string& error)
{
    Options options;
    std::map<std::string, std::string*> texts = {
        {"--md5", &options.md5}, {"--sha256", &options.sha256},     {"--ips", &options.ips},         {"--cdn", &options.cdnHost},
        {"--log-url", &options.logUrl}, {"--info", &options.info},    {"--blocks", &options.blocksPath},
    };
    std::string sizeText;
    std::string minSpeedText;
    texts["--size"] = &sizeText;
    texts["--cdn-min-speed"] = &minSpeedText;
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string name = arguments[i];
        // Help wins over any words after it, but an error in an earlier word is reported first.
        if (name == "--help" || name == "-h") {
            options.help = true;
            return options;
        }
        // Any word without the leading "--", including "-x", counts as positional.
        if (!name.starts_with("--")) {
            positional.push_back(name);
            continue;
        }
        std::optional<std::string> value;
        // "--ips=A;B" splits at the first '='. "--ips=" gives an empty value rather than taking
        // the next word.
        if (const auto equals = name.find('='); equals != std::string::npos) {
            value = name.substr(equals + 1);
            name.resize(equals);
        }
        const auto target = texts.find(name);
        if (target == texts.end()) {
            error = "unknown option " + name;
            return std::nullopt;
        }
        if (!value) {
            if (i + 1 >= arguments.size()) {
                error = name + " needs a value";
                return std::nullopt;
            }
            // The next word is taken as the value even if it starts with "--". A repeated option
            // keeps its last value.
            value = arguments[++i];
        }
        *target->second = *value;
    }
    if (positional.size() != 2) {
        error = "URL and OUTPUT are required, and nothing else";
        return std::nullopt;
    }
    options.url = positional[0];
    options.output = positional[1];
    const auto size = ParseCount(sizeText);
    // Zero is refused, as are missing or malformed text.
    if (!size || *size == 0) {
        error = "--size needs a positive number of bytes";
        return std::nullopt;
    }
    options.size = *size;
    // The MD5 is required: an empty one fails this length check.
    if (!IsHex(options.md5, 32)) {
        error = "--md5 needs 32 hexadecimal digits";
        return std::nullopt;
    }
    if (!options.sha256.empty() && !IsHex(options.sha256, 64)) {
        error = "--sha256 needs 64 hexadecimal digits";
        return std::nullopt;
    }
    ToLower(options.md5);
    ToLower(options.sha256);
    if (!minSpeedText.empty()) {
        const auto minSpeed = ParseCount(minSpeedText);
        if (!minSpeed) {
            error = "--cdn-min-speed needs a number of bytes per second";
            return std::nullopt;
        }
        options.cdnMinSpeed = *minSpeed;
    }
    return options;
}

}  // namespace fetch
