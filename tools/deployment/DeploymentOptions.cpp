/*
 * Turns the program's command-line arguments or a JSON object into DeploymentOptions.
 * FromArguments gathers every --key=value pair into one JSON object, merging in the top-level keys
 * of an --options file at the point it appears, then hands that object to FromJson. FromJson first
 * refuses any key outside its fixed list, then reads only the keys that are present with the typed
 * readers, so each absent key keeps the default set in the struct. Nested objects are parsed by
 * DnsSwitches::FromJson, SourceFaults::FromJson and the local port and address-list readers, whose
 * own checks throw std::invalid_argument naming the key.
 */
#include "deployment/DeploymentOptions.h"

#include "deployment/JsonFields.h"
#include "deployment/JsonText.h"

#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>

namespace deployment {
namespace {

// Narrows to 16 bits only after the range check, so 65536 is refused instead of wrapping to 0,
// which would silently pick a free port.
std::uint16_t ReadPort(const Json::Value& json, const char* key)
{
    const auto port = ReadUnsigned(json, key);
    if (port > std::numeric_limits<std::uint16_t>::max()) {
        throw std::invalid_argument(std::string("\"") + key + "\" is not a port");
    }
    return static_cast<std::uint16_t>(port);
}

// Reads one dns_table entry: the value must be an array, each element a string, and the addresses
// are kept as text in array order, which is the order they are later answered in.
std::vector<std::string> ReadAddressList(const Json::Value& json, const std::string& name)
{
    if (!json.isArray()) {
        throw std::invalid_argument("\"dns_table\" entry \"" + name + "\" must be an array of addresses");
    }
    std::vector<std::string> addresses;
    for (const auto& address : json) {
        if (!address.isString()) {
            throw std::invalid_argument("\"dns_table\" entry \"" + name + "\" must hold strings");
        }
        addresses.push_back(address.asString());
    }
    return addresses;
}

Json::Value ReadOptionsFile(const std::string& path)
{
    // A missing or unreadable file fails here, before any parsing is tried.
    std::ifstream in(path);
    if (!in) {
        throw std::invalid_argument("cannot read " + path);
    }
    std::string errors;
    // The whole file is read into one string; on failure ParseJson leaves its reason in errors,
    // which is passed on in the exception.
    const auto json = ParseJson(std::string(std::istreambuf_iterator<char>(in), {}), &errors);
    if (!json) {
        throw std::invalid_argument(path + " is not JSON: " + errors);
    }
    return *json;
}

}  // namespace

DeploymentOptions DeploymentOptions::FromJson(const Json::Value& json)
{
    // Unknown keys are refused before any value is read, so a misspelt option fails instead of
    // leaving its default in place.
    RequireObjectWithKeys(json, "options",
                          {"address", "mirrors", "http_port", "https_port", "log_port", "control_port", "dns_address",
                           "dns_port", "package", "package_size", "work_dir", "version", "cdn_min_speed", "ssl_url",
                           "config", "faults", "dns", "dns_table", "carrier_answer", "head_timeout_ms",
                           "package_exit_code", "sign", "serial", "package_collision"});
    DeploymentOptions options;
    // Only a key present in the JSON overwrites its member; every other member keeps the default
    // given in the struct.
    const auto has = [&](const char* key) { return json.isMember(key); };
    if (has("address")) options.address = ReadString(json, "address");
    if (has("mirrors")) options.mirrors = static_cast<unsigned>(ReadUnsigned(json, "mirrors"));
    if (has("http_port")) options.httpPort = ReadPort(json, "http_port");
    if (has("https_port")) options.httpsPort = ReadPort(json, "https_port");
    if (has("log_port")) options.logPort = ReadPort(json, "log_port");
    if (has("control_port")) options.controlPort = ReadPort(json, "control_port");
    if (has("dns_address")) options.dnsAddress = ReadString(json, "dns_address");
    if (has("dns_port")) options.dnsPort = ReadPort(json, "dns_port");
    if (has("package")) options.package = ReadString(json, "package");
    if (has("package_size")) options.packageSize = ReadUnsigned(json, "package_size");
    if (has("package_exit_code")) {
        // Checked against 0 to 255 before the cast, the range of a process exit status.
        options.packageExitCode = static_cast<int>(ReadUnsignedInRange(json, "package_exit_code", 0, 255));
    }
    if (has("work_dir")) options.workDirectory = ReadString(json, "work_dir");
    if (has("version")) options.version = ReadString(json, "version");
    if (has("cdn_min_speed")) options.cdnMinSpeed = ReadSigned(json, "cdn_min_speed");
    if (has("ssl_url")) options.sslUrl = ReadBool(json, "ssl_url");
    if (has("carrier_answer")) options.carrierAnswer = ReadString(json, "carrier_answer");
    if (has("head_timeout_ms")) options.headTimeoutMs = ReadUnsigned(json, "head_timeout_ms");
    if (has("sign")) options.sign = ReadBool(json, "sign");
    if (has("serial")) options.serial = ReadUnsigned(json, "serial");
    if (has("package_collision")) options.packageCollision = ReadBool(json, "package_collision");
    if (has("dns")) options.dns = DnsSwitches::FromJson(json["dns"]);
    if (has("config")) {
        const auto& config = json["config"];
        RequireObjectWithKeys(config, "config",
                              {"Url", "murl", "Size", "Md5", "Sha256", "Version", "ThirdCDNHost", "ThirdCDNMinSpeed",
                               "SSLUrl"});
        // A null value is stored as an empty optional, which removes that key from the install
        // configuration; any other value must be a string. Only the nine listed configuration keys
        // pass the check above.
        for (const auto& key : config.getMemberNames()) {
            options.configOverrides[key] =
                config[key].isNull() ? std::nullopt : std::optional<std::string>(ReadString(config, key.c_str()));
        }
    }
    if (has("faults")) {
        const auto& faults = json["faults"];
        if (!faults.isObject()) {
            throw std::invalid_argument("\"faults\" must be an object of source names");
        }
        // Source names are taken as they stand; each source's switches are parsed and checked by
        // SourceFaults::FromJson.
        for (const auto& source : faults.getMemberNames()) {
            options.faults[source] = SourceFaults::FromJson(faults[source]);
        }
    }
    if (has("dns_table")) {
        const auto& table = json["dns_table"];
        if (!table.isObject()) {
            throw std::invalid_argument("\"dns_table\" must be an object of names");
        }
        for (const auto& name : table.getMemberNames()) {
            options.dnsTable[name] = ReadAddressList(table[name], name);
        }
    }
    return options;
}

DeploymentOptions DeploymentOptions::FromArguments(const std::vector<std::string>& arguments)
{
    Json::Value json(Json::objectValue);
    for (const auto& argument : arguments) {
        // Splitting at the first '=' lets the value contain '=' itself: "--version=1.2=x" gives
        // key "version" and value "1.2=x".
        const auto equals = argument.find('=');
        if (!argument.starts_with("--") || equals == std::string::npos) {
            throw std::invalid_argument("expected --key=value, got \"" + argument + "\"");
        }
        const auto key = argument.substr(2, equals - 2);
        const auto value = argument.substr(equals + 1);
        // Arguments are applied in the order given, and the file's top-level values replace whole
        // entries. A later --dns=... therefore replaces the file's entire dns object rather than
        // merging into it, and an --options given after other arguments overrides them.
        if (key == "options") {
            const auto file = ReadOptionsFile(value);
            for (const auto& name : file.getMemberNames()) {
                json[name] = file[name];
            }
            continue;
        }
        const auto parsed = ParseJson(value);
        json[key] = parsed ? *parsed : Json::Value(value);
    }
    return FromJson(json);
}

}  // namespace deployment
