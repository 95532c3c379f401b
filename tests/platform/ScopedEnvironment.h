#pragma once

#include <optional>
#include <string>

#include "platform/Environment.h"

namespace testsupport {

// Sets an environment variable for the lifetime of the object and restores the old value.
class ScopedEnvironment {
public:
    ScopedEnvironment(std::string name, const std::string& value)
        : name_(std::move(name)), previous_(platform::GetEnvironmentVariable(name_))
    {
        platform::SetEnvironmentVariable(name_, value);
    }
    ~ScopedEnvironment() { platform::SetEnvironmentVariable(name_, previous_.value_or("")); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string name_;
    std::optional<std::string> previous_;
};

}  // namespace testsupport
