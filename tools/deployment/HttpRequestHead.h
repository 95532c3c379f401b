#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace deployment {

// The request line and header fields of one HTTP/1.x request.
struct HttpRequestHead {
    std::string method;
    std::string target;
    std::string version;
    std::vector<std::pair<std::string, std::string>> fields;

    // `text` ends with the empty line; nullopt when it is not a well-formed head.
    static std::optional<HttpRequestHead> Parse(std::string_view text);

    // The value of a field, names compared without case; empty when absent.
    std::string Field(std::string_view name) const;
    bool HasField(std::string_view name) const;
    std::string Path() const;  // the target without its query
    bool KeepAlive() const;
};

}  // namespace deployment
