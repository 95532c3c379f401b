/*
 * Holds one process-wide set of the endpoints the installer uses. The first call to Current builds
 * it from the compiled-in defaults, and ApplyOverrides then replaces single values from the
 * settings file. Readers get each group by const reference, and the setters replace a whole group
 * at once. The unsigned-answer flag starts false and changes only through the settings file or its
 * setter.
 */
#include "util/DeploymentData.h"

#include <optional>

#include "platform/ProfileFile.h"
#include "text/StringUtils.h"

namespace {

// The installer's own servers share one address per role; the spare mirrors follow it.
constexpr const wchar_t* kPrimarySpares = L"127.0.0.2;127.0.0.3";

// Reads one key of the override section. An empty result, whether the key is missing or written as
// "Key=", becomes no value, so it keeps the compiled value instead of clearing it.
std::optional<std::wstring> Override(const std::wstring& file, const wchar_t* key)
{
    std::wstring value =
        platform::GetPrivateProfileString(DeploymentData::kOverrideSection, key, L"", file, 4096);
    if (value.empty()) {
        return std::nullopt;
    }
    return value;
}

// Splits on ";" and drops empty pieces, so "a;;b;" gives two items, each converted to UTF-8.
std::vector<std::string> NarrowList(const std::wstring& text)
{
    std::vector<std::string> items;
    for (const std::wstring& item : Split(text, L";")) {
        if (!item.empty()) {
            items.push_back(WideToUtf8(item));
        }
    }
    return items;
}

}  // namespace

DeploymentData& DeploymentData::Current()
{
    static DeploymentData data;
    return data;
}

NameServerSettings DeploymentData::DefaultNameServers()
{
    NameServerSettings settings;
    settings.publicResolvers = {"127.0.0.1"};
    settings.carrierNameServers = "127.0.0.1;127.0.0.1;127.0.0.1;127.0.0.1";
    settings.carrierProbeHost = "carrier-probe.vnmini.localhost";
    settings.port = 10053;
    return settings;
}

ServerSettings DeploymentData::DefaultServers()
{
    ServerSettings settings;
    settings.configUrls = {L"https://update.vnmini.localhost:18443/tvminiinstall.txt",
                           L"http://update.vnmini.localhost:18080/tvminiinstall.txt",
                           L"http://update2.vnmini.localhost:18080/tvminiinstall.txt"};
    settings.logUploadUrl = L"http://log.vnmini.localhost:8080/api/vn/data/rece_download_data";
    const std::wstring primaries = kPrimarySpares;
    // The spare lists share the same leading entries. This longer list serves both as the
    // pre-probe default and as one carrier's entry, and another carrier extends it by one address.
    const std::wstring carrier4 = primaries + L";127.0.0.4;127.0.0.5";
    settings.defaultSpareAddresses = carrier4;
    settings.carrierTable = {
        {L"1.1.1.1", primaries + L";127.0.0.5;127.0.0.4"},
        {L"2.2.2.2", primaries + L";127.0.0.6;127.0.0.7"},
        {L"3.3.3.3", primaries},
        {L"4.4.4.4", carrier4},
        {L"9.9.9.9", carrier4 + L";127.0.0.8"},
    };
    return settings;
}

void DeploymentData::ApplyOverrides(const std::wstring& settingsFile)
{
    // Assigned on every call, not only when the key exists. Any value other than exactly "1", or
    // no key at all, turns the flag off even after SetAllowUnsigned(true).
    allowUnsigned_ =
        platform::GetPrivateProfileString(kSecuritySection, L"AllowUnsigned", L"", settingsFile, 16) == L"1";
    if (const auto urls = Override(settingsFile, L"ConfigUrls")) {
        servers_.configUrls = Split(*urls, L";");
    }
    if (const auto url = Override(settingsFile, L"LogUrl")) {
        servers_.logUploadUrl = *url;
    }
    if (const auto spares = Override(settingsFile, L"SpareAddresses")) {
        servers_.defaultSpareAddresses = *spares;
    }
    // Carrier1 to Carrier9 set the table entry whose key is that digit in all four dotted places.
    // A code without a compiled entry gets a new one.
    for (int code = 1; code <= 9; ++code) {
        const std::wstring key = L"Carrier" + std::to_wstring(code);
        if (const auto list = Override(settingsFile, key.c_str())) {
            const std::wstring digit = std::to_wstring(code);
            servers_.carrierTable[digit + L"." + digit + L"." + digit + L"." + digit] = *list;
        }
    }
    if (const auto servers = Override(settingsFile, L"NameServers")) {
        nameServers_.carrierNameServers = WideToUtf8(*servers);
    }
    if (const auto resolvers = Override(settingsFile, L"Resolvers")) {
        nameServers_.publicResolvers = NarrowList(*resolvers);
    }
    if (const auto port = Override(settingsFile, L"DnsPort")) {
        const int value = ToInt(*port);
        // Values outside 1..65535, such as 0 or 70000, keep the earlier port.
        if (value > 0 && value <= 65535) {
            nameServers_.port = static_cast<std::uint16_t>(value);
        }
    }
    if (const auto host = Override(settingsFile, L"ProbeHost")) {
        nameServers_.carrierProbeHost = WideToUtf8(*host);
    }
}
