/*
 * Keeps the highest accepted serial as decimal text in the current user's registry store. Record
 * checks Highest before writing, so this code only ever raises the stored value.
 */
#include "updater/PublishedSerial.h"

#include <charconv>
#include <optional>
#include <string>

#include "logger/Log.h"
#include "platform/RegistryKey.h"
#include "text/StringUtils.h"

namespace {

constexpr const wchar_t* kKey = L"Software\\vnmini";
constexpr const wchar_t* kValue = L"ConfigSerial";

}  // namespace

std::uint64_t PublishedSerial::Highest()
{
    std::optional<platform::RegistryKey> key;
    if (platform::RegistryKey::Open(platform::RegistryRoot::CurrentUser, kKey, key) != platform::kErrorSuccess) {
        return 0;
    }
    platform::RegistryValue value;
    if (key->QueryValue(kValue, value) != platform::kErrorSuccess || value.type != platform::kRegSz) {
        return 0;
    }
    const std::string text = WideToUtf8(value.data);
    std::uint64_t serial = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), serial);
    // The whole text must be the number. Trailing characters, a sign or a value past 64 bits make
    // it unreadable, and that counts as 0; "42 " with a trailing space gives 0.
    return error == std::errc() && end == text.data() + text.size() ? serial : 0;
}

void PublishedSerial::Record(std::uint64_t serial)
{
    // An equal serial is not rewritten either. A lower one leaves the floor where it is, so an old
    // answer cannot pull it down.
    if (serial <= Highest()) {
        return;
    }
    std::optional<platform::RegistryKey> key;
    const auto created = platform::RegistryKey::Create(platform::RegistryRoot::CurrentUser, kKey, key);
    if (created != platform::kErrorSuccess ||
        key->SetValue(kValue, {platform::kRegSz, std::to_wstring(serial)}) != platform::kErrorSuccess) {
        // A failed write is only logged. Highest keeps returning the older value, so this run's
        // serial is not protected in later runs.
        VN_ERRO(L"[UM]configuration serial %llu cannot be recorded", static_cast<unsigned long long>(serial));
    }
}
