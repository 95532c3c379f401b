/*
 * Keeps the keys of the "Install" section in insertion order and renders them as CRLF-terminated
 * INI text. Set replaces an existing value in place, so a key keeps its first position.
 */
#include "deployment/InstallConfig.h"

#include <algorithm>

namespace deployment {

void InstallConfig::Set(const std::string& key, std::string value)
{
    const auto found =
        std::find_if(entries_.begin(), entries_.end(), [&](const auto& entry) { return entry.first == key; });
    if (found != entries_.end()) {
        found->second = std::move(value);
        return;
    }
    entries_.emplace_back(key, std::move(value));
}

void InstallConfig::Remove(const std::string& key)
{
    std::erase_if(entries_, [&](const auto& entry) { return entry.first == key; });
}

void InstallConfig::Apply(const std::map<std::string, std::optional<std::string>>& overrides)
{
    // A present value sets the key and nullopt removes it. Overrides are applied in the map's key
    // order.
    for (const auto& [key, value] : overrides) {
        if (value) {
            Set(key, *value);
        } else {
            Remove(key);
        }
    }
}

std::string InstallConfig::Text() const
{
    std::string text = "[Install]\r\n";
    for (const auto& [key, value] : entries_) {
        // Keys and values are written verbatim, with no escaping or quoting.
        text += key + "=" + value + "\r\n";
    }
    return text;
}

}  // namespace deployment
