#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sign/SigningKey.h"

namespace sign {

// Turns a configuration into the signed answer the installer accepts: the configuration's
// bytes with [Publish] Expires= and Serial= set (the values replaced when it has them, the
// section added at its end when not), then the [Signature] section over all of it. A signed
// configuration is signed anew: its old [Signature] section is dropped first. Stateless.
class AnswerSigner {
public:
    // Nothing, with the reason in `error`, when the configuration is not UTF-8 text that reads
    // back byte for byte, or the answer would be larger than the installer reads.
    static std::optional<std::string> Sign(std::string_view config, const SigningKey& key,
                                           std::chrono::sys_seconds expires, std::uint64_t serial, std::string& error);
};

}  // namespace sign
