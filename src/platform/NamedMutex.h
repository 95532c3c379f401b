#pragma once

#include <memory>
#include <string_view>

namespace platform {

// A named mutex used to keep a single instance: one lock file per name under VNMINI_HOME,
// held with flock, so the system drops it when its holder ends however it ends.
class NamedMutex {
public:
    // Returns a handle; the last error is then 183 (already exists) when another holder, in
    // this or another process, has the name, else 0. Null with the last error set when the
    // lock file cannot be opened.
    static std::unique_ptr<NamedMutex> Create(std::wstring_view name);

    ~NamedMutex();
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

private:
    explicit NamedMutex(int descriptor) : descriptor_(descriptor) {}

    int descriptor_;
};

}  // namespace platform
