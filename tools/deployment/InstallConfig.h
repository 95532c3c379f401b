#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace deployment {

// The answer of "/tvminiinstall.txt": an INI text with the section "Install".
class InstallConfig {
public:
    void Set(const std::string& key, std::string value);
    void Remove(const std::string& key);
    void Apply(const std::map<std::string, std::optional<std::string>>& overrides);
    std::string Text() const;

private:
    std::vector<std::pair<std::string, std::string>> entries_;
};

}  // namespace deployment
