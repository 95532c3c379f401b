/*
 * Holds the names the DNS responder answers from, keyed by a normalised form so that lookups
 * ignore case and a trailing dot.
 */
#include "deployment/DnsTable.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace deployment {

// Drops one trailing dot and lowercases each character, so "CDN.vnmini.localhost." and
// "cdn.vnmini.localhost" share one key.
std::string DnsTable::Normalised(const std::string& name)
{
    std::string normalised = name;
    if (!normalised.empty() && normalised.back() == '.') {
        normalised.pop_back();
    }
    std::transform(normalised.begin(), normalised.end(), normalised.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return normalised;
}

void DnsTable::Set(const std::string& name, std::vector<asio::ip::address_v4> addresses)
{
    // Setting the same name again replaces its earlier addresses.
    names_[Normalised(name)] = std::move(addresses);
}

std::vector<asio::ip::address_v4> DnsTable::Lookup(const std::string& name) const
{
    const auto found = names_.find(Normalised(name));
    if (found == names_.end()) {
        // An unknown name is answered with the single fallback address.
        return {fallback_};
    }
    return found->second;
}

}  // namespace deployment
