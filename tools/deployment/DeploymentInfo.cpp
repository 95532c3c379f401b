/*
 * Serializes DeploymentInfo into one JSON object. Addresses, ports and URLs are flat keys, while
 * the "package", "log" and "dns" objects are built through jsoncpp's operator[], which creates
 * each nested object on first use.
 */
#include "deployment/DeploymentInfo.h"

namespace deployment {
namespace {

Json::Value ToJsonArray(const std::vector<std::string>& values)
{
    // An explicitly typed array makes an empty list print as [] rather than null; ToJsonObject
    // does the same with {}.
    Json::Value array(Json::arrayValue);
    for (const auto& value : values) {
        array.append(value);
    }
    return array;
}

Json::Value ToJsonObject(const std::map<std::string, std::string>& values)
{
    Json::Value object(Json::objectValue);
    for (const auto& [key, value] : values) {
        object[key] = value;
    }
    return object;
}

}  // namespace

Json::Value DeploymentInfo::ToJson() const
{
    Json::Value json;
    json["address"] = address;
    json["mirrors"] = ToJsonArray(mirrors);
    json["http_port"] = httpPort;
    json["https_port"] = httpsPort;
    json["hosts"] = ToJsonObject(hosts);
    json["sources"] = ToJsonObject(sourceUrls);
    json["config_urls"] = ToJsonArray(configUrls);
    json["config_text"] = configText;
    json["config_signed"] = configSigned;
    // 64-bit values are converted to jsoncpp's own UInt64 and Int64 types, so the assignment picks
    // a single constructor whatever type the platform uses for std::uint64_t.
    json["config_serial"] = Json::UInt64(configSerial);
    auto& package = json["package"];
    package["url"] = packageUrl;
    package["ssl_url"] = packageSslUrl;
    package["path"] = packagePath.string();
    package["size"] = Json::UInt64(packageSize);
    package["md5"] = packageMd5;
    package["sha256"] = packageSha256;
    package["block_list_url"] = blockListUrl;
    package["block_list_sha256"] = blockListSha256;
    package["version"] = version;
    // Without an exit code the key is absent rather than null.
    if (packageExitCode) {
        package["exit_code"] = *packageExitCode;
    }
    json["cdn_host"] = cdnHost;
    json["cdn_min_speed"] = Json::Int64(cdnMinSpeed);
    json["log"]["url"] = logUrl;
    json["log"]["port"] = logPort;
    json["log"]["directory"] = logDirectory.string();
    json["dns"]["address"] = dnsAddress;
    json["dns"]["port"] = dnsPort;
    json["dns"]["carrier_probe_host"] = carrierProbeHost;
    json["dns"]["carrier_answer"] = carrierAnswer;
    json["control"] = controlUrl;
    // Paths are written with path::string(), in the platform's native form.
    json["request_log"] = requestLog.string();
    json["certificate"] = certificate.string();
    json["work_dir"] = workDirectory.string();
    return json;
}

}  // namespace deployment
