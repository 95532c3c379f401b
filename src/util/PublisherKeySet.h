#pragma once

#include <string_view>
#include <vector>

#include "util/PublisherKey.h"

// The public keys whose signatures the installer accepts on a configuration answer. More than
// one is trusted while a publisher rotates keys: answers signed by the old key and by the new
// one both verify until the old key is dropped from the build. The owner holds it by value; once
// filled it is only read, from any thread.
class PublisherKeySet {
public:
    PublisherKeySet() = default;

    // The keys compiled in from the CMake option VNMINI_PUBLISHER_KEY (one PEM file or a
    // semicolon list of them), read at configure time.
    static PublisherKeySet BuiltIn();
    // Whether the built-in keys include the local deployment's demo key, whose private half is
    // public: a build that trusts it accepts answers anyone can sign.
    static bool BuiltInIncludesDemoKey();

    // A key whose id is already in the set is not added twice.
    void Add(PublisherKey key);
    const PublisherKey* Find(std::string_view keyId) const;
    const std::vector<PublisherKey>& Keys() const { return keys_; }

private:
    std::vector<PublisherKey> keys_;
};
