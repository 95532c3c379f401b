/*
 * Parses vnmini-sign's arguments. The first names the command, and later ones are paths unless
 * they start with "--". Only sign accepts options, each as "--name=value" or "--name value". After
 * the loop, sign must have both --expires and --serial, and each command its count of paths.
 * "--help" or "-h" anywhere wins over all of it.
 */
#include "sign/SignOptions.h"

#include <charconv>
#include <map>

namespace sign {
namespace {

template <typename Number>
std::optional<Number> ParseNumber(const std::string& text)
{
    Number value = 0;
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be digits within range: "12x", "" and overflow fail. A leading '-' is
    // refused for both types, so "-0" fails too.
    if (text.empty() || text.front() == '-' || failure != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<Command> CommandNamed(const std::string& name)
{
    static const std::map<std::string, Command> kCommands = {
        {"keygen", Command::Keygen}, {"sign", Command::Sign}, {"verify", Command::Verify}};
    const auto found = kCommands.find(name);
    return found == kCommands.end() ? std::nullopt : std::optional(found->second);
}

// The sign command's options; the others take none.
bool ReadSignOption(const std::string& name, const std::optional<std::string>& value, Options& options,
                    std::string& error)
{
    // An option at the very end of the line arrives without a value; "--output=" arrives with an
    // empty one.
    if (!value || value->empty()) {
        error = name + " needs a value";
        return false;
    }
    if (name == "--output") {
        options.output = *value;
        return true;
    }
    if (name == "--expires") {
        const std::optional<int> days = ParseNumber<int>(*value);
        if (!days || *days < 1 || *days > kMaxExpiresDays) {
            error = "--expires takes a number of days from 1 to " + std::to_string(kMaxExpiresDays) + ", not \"" + *value + "\"";
            return false;
        }
        options.expiresDays = *days;
        return true;
    }
    // Anything else reaching here is --serial, because ParseOptions passes only the three sign
    // options.
    const std::optional<std::uint64_t> serial = ParseNumber<std::uint64_t>(*value);
    if (!serial) {
        error = "--serial takes a whole number from 0 to 18446744073709551615, not \"" + *value + "\"";
        return false;
    }
    options.serial = *serial;
    return true;
}

bool CheckPathCount(const Options& options, std::string& error)
{
    const std::size_t count = options.paths.size();
    if (options.command == Command::Keygen && count != 1) {
        error = "keygen takes one directory";
        return false;
    }
    if (options.command == Command::Sign && count != 2) {
        error = "sign takes a private key and a configuration";
        return false;
    }
    // The last path is the configuration and each one before it a public key, hence at least two.
    if (options.command == Command::Verify && count < 2) {
        error = "verify takes one or more public keys and a signed configuration";
        return false;
    }
    return true;
}

}  // namespace

std::optional<Options> ParseOptions(const std::vector<std::string>& arguments, std::string& error)
{
    Options options;
    if (arguments.empty()) {
        error = "no command";
        return std::nullopt;
    }
    for (const std::string& argument : arguments) {
        // Scanned before the command is checked, so "bogus --help" still gets help. The default
        // Options command is Help.
        if (argument == "--help" || argument == "-h") {
            return Options{};
        }
    }
    const std::optional<Command> command = CommandNamed(arguments.front());
    if (!command) {
        error = "unknown command \"" + arguments.front() + "\"";
        return std::nullopt;
    }
    options.command = *command;
    bool hasExpires = false;
    bool hasSerial = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        std::string name = arguments[i];
        if (!name.starts_with("--")) {
            options.paths.push_back(name);
            continue;
        }
        std::optional<std::string> value;
        if (const std::size_t equals = name.find('='); equals != std::string::npos) {
            value = name.substr(equals + 1);
            name.resize(equals);
        } else if (i + 1 < arguments.size()) {
            value = arguments[++i];
        }
        if (options.command != Command::Sign || (name != "--expires" && name != "--serial" && name != "--output")) {
            error = "unknown option " + name + " for " + arguments.front();
            return std::nullopt;
        }
        if (!ReadSignOption(name, value, options, error)) {
            return std::nullopt;
        }
        // A repeated option overwrites the earlier value; these flags only record that each
        // required one appeared.
        hasExpires = hasExpires || name == "--expires";
        hasSerial = hasSerial || name == "--serial";
    }
    // Missing options are reported before a wrong path count.
    if (options.command == Command::Sign && (!hasExpires || !hasSerial)) {
        error = "sign needs --expires DAYS and --serial N";
        return std::nullopt;
    }
    if (!CheckPathCount(options, error)) {
        return std::nullopt;
    }
    return options;
}

}  // namespace sign
