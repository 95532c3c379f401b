/*
 * Maps a connection's local address and Host field to a source name, and a source name back to its
 * base URL. Mirrors are recognised by address alone and numbered from 1 in list order. The main
 * address needs a Host naming a known update, download or CDN host, or the address itself, which
 * counts as download. Names follows the same scheme and pairs each name with its -https form.
 */
#include "deployment/SourceMap.h"

#include "deployment/HostNames.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace deployment {
namespace {

constexpr std::string_view kTlsSuffix = "-https";

constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kNamedHosts{{
    {"update", hostnames::kUpdate},
    {"update2", hostnames::kUpdate2},
    {"download", hostnames::kDownload},
    {"cdn", hostnames::kCdn},
}};

std::string HostWithoutPort(std::string_view hostField)
{
    // Drops the text after the last colon and any trailing dot, then lower-cases, e.g.
    // "Update.Example.:8080" gives "update.example"; with no colon rfind gives npos and the whole
    // field is kept.
    std::string host(hostField.substr(0, hostField.rfind(':')));
    if (!host.empty() && host.back() == '.') {
        host.pop_back();
    }
    std::transform(host.begin(), host.end(), host.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return host;
}

std::string MirrorName(std::size_t index)
{
    return "mirror" + std::to_string(index + 1);
}

}  // namespace

SourceMap::SourceMap(asio::ip::address_v4 mainAddress, std::vector<asio::ip::address_v4> mirrors,
                     std::uint16_t httpPort, std::uint16_t httpsPort)
    : mainAddress_(mainAddress), mirrors_(std::move(mirrors)), httpPort_(httpPort), httpsPort_(httpsPort)
{
}

std::string SourceMap::SourceOf(const asio::ip::address_v4& local, std::string_view hostField, bool tls) const
{
    const std::string suffix = tls ? std::string(kTlsSuffix) : std::string();
    // A mirror address decides the source whatever the Host says.
    const auto mirror = std::find(mirrors_.begin(), mirrors_.end(), local);
    if (mirror != mirrors_.end()) {
        return MirrorName(static_cast<std::size_t>(mirror - mirrors_.begin())) + suffix;
    }
    // An address that is neither a mirror nor the main address serves nothing.
    if (local != mainAddress_) {
        return {};
    }
    const auto host = HostWithoutPort(hostField);
    if (host == mainAddress_.to_string()) {
        return "download" + suffix;
    }
    for (const auto& [name, hostName] : kNamedHosts) {
        if (host == hostName) {
            return std::string(name) + suffix;
        }
    }
    return {};
}

std::string SourceMap::BaseUrl(const std::string& source) const
{
    const bool tls = source.ends_with(kTlsSuffix);
    const auto name = tls ? source.substr(0, source.size() - kTlsSuffix.size()) : source;
    const auto authority = [&](std::string_view host) {
        return std::string(tls ? "https://" : "http://") + std::string(host) + ":" +
               std::to_string(tls ? httpsPort_ : httpPort_);
    };
    for (const auto& [known, hostName] : kNamedHosts) {
        if (name == known) {
            return authority(hostName);
        }
    }
    // Mirror URLs use the mirror's address, since mirrors have no host name.
    for (std::size_t i = 0; i < mirrors_.size(); ++i) {
        if (name == MirrorName(i)) {
            return authority(mirrors_[i].to_string());
        }
    }
    return {};
}

std::set<std::string> SourceMap::Names(std::size_t mirrorCount)
{
    std::set<std::string> names;
    for (const auto& [name, hostName] : kNamedHosts) {
        names.emplace(name);
    }
    for (std::size_t i = 0; i < mirrorCount; ++i) {
        names.insert(MirrorName(i));
    }
    // Works on a copy so the loop does not insert into the set it iterates.
    std::set<std::string> withTls = names;
    for (const auto& name : names) {
        withTls.insert(name + std::string(kTlsSuffix));
    }
    return withTls;
}

}  // namespace deployment
