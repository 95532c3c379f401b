#include "util/PublisherKeySet.h"

#include <algorithm>
#include <stdexcept>
#include <string>

// kBuiltInPublisherKeyPems and kBuiltInKeysIncludeDemoKey, written by CMake from the key files.
#include "BuiltInPublisherKeys.inc"

PublisherKeySet PublisherKeySet::BuiltIn()
{
    PublisherKeySet keys;
    for (const char* pem : kBuiltInPublisherKeyPems) {
        std::string error;
        std::optional<PublisherKey> key = PublisherKey::FromPem(pem, error);
        if (!key) {
            // The build checked the files, so this is a broken build, never a network fault.
            throw std::logic_error("a built-in publisher key does not load: " + error);
        }
        keys.Add(std::move(*key));
    }
    return keys;
}

bool PublisherKeySet::BuiltInIncludesDemoKey()
{
    return kBuiltInKeysIncludeDemoKey;
}

void PublisherKeySet::Add(PublisherKey key)
{
    if (Find(key.KeyId()) != nullptr) {
        return;
    }
    keys_.push_back(std::move(key));
}

const PublisherKey* PublisherKeySet::Find(std::string_view keyId) const
{
    const auto found = std::find_if(keys_.begin(), keys_.end(), [&](const PublisherKey& key) { return key.KeyId() == keyId; });
    return found == keys_.end() ? nullptr : &*found;
}
