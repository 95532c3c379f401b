#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace deployment {

// Bytes a source serves, read in contiguous views so that large bodies go out without copies.
class Content {
public:
    virtual ~Content() = default;
    virtual std::uint64_t Size() const = 0;
    // The bytes from `offset` on, at most `maxLength` of them, at least one when offset < Size().
    virtual std::string_view View(std::uint64_t offset, std::size_t maxLength) const = 0;
};

class TextContent final : public Content {
public:
    explicit TextContent(std::string text) : text_(std::move(text)) {}
    std::uint64_t Size() const override { return text_.size(); }
    const std::string& Text() const { return text_; }
    std::string_view View(std::uint64_t offset, std::size_t maxLength) const override
    {
        return std::string_view(text_).substr(offset, maxLength);
    }

private:
    const std::string text_;
};

}  // namespace deployment
