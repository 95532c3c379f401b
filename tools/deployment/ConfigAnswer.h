#pragma once

#include "deployment/Content.h"
#include "deployment/SourceFaults.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace deployment {

// The configuration answer of a source whose config_* switches are set: the answer (the
// generated configuration, or the text of "config_answer") in the encoding of
// "config_encoding", then padded with comment lines in that encoding, or cut, to exactly
// "config_size" bytes. Only the encoded answer and one block of padding are kept in memory,
// so an answer of hundreds of megabytes streams. Immutable; read from any thread.
class ConfigAnswer final : public Content {
public:
    ConfigAnswer(const std::string& answer, ConfigEncoding encoding, std::optional<std::uint64_t> size);

    // What the configuration path serves under a source's switches: `generated` itself when
    // none of the config_* switches is set.
    static std::shared_ptr<const Content> Under(const std::shared_ptr<const TextContent>& generated,
                                                const SourceFaults& faults);

    std::uint64_t Size() const override { return size_; }
    std::string_view View(std::uint64_t offset, std::size_t maxLength) const override;

private:
    std::string answer_;
    std::string paddingBlock_;  // whole padding lines, repeated
    std::size_t paddingLine_ = 0;
    std::uint64_t size_ = 0;
};

}  // namespace deployment
