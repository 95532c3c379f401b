#pragma once

#include "deployment/Content.h"

#include <cstdint>
#include <memory>
#include <string>

namespace deployment {

// Where a lying source serves wrong bytes ("lie" switch): from byte `from` on, or, with
// `every` set, in every `every`-th block of `blockSize` bytes (the first such block is block
// every - 1). Status and lengths stay right, so only a check of the bytes notices.
struct LieRule {
    std::uint64_t from = 0;
    std::uint64_t every = 0;
    std::uint64_t blockSize = 1310720;

    bool Lies(std::uint64_t offset) const;
    // The first byte from `offset` on where Lies() changes.
    std::uint64_t NextChange(std::uint64_t offset) const;
};

// Another content with every byte the rule covers inverted. One object serves one response:
// a view stays valid only until the next View call (each response gets its own object).
class LyingContent final : public Content {
public:
    LyingContent(std::shared_ptr<const Content> honest, const LieRule& rule);

    std::uint64_t Size() const override { return honest_->Size(); }
    std::string_view View(std::uint64_t offset, std::size_t maxLength) const override;

private:
    std::shared_ptr<const Content> honest_;
    LieRule rule_;
    mutable std::string lie_;
};

}  // namespace deployment
