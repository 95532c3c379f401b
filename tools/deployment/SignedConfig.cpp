/*
 * Prepares every configuration answer once. The honest one is signed with the demo key read from
 * the file VNMINI_DEMO_PRIVATE_KEY, and six altered answers are keyed by attack name. Each altered
 * answer is built from that signature or from one made by a freshly generated key. Helpers throw
 * std::runtime_error when the key cannot be read or signing fails, so a bad setup stops
 * construction.
 */
#include "deployment/SignedConfig.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "sign/AnswerSigner.h"
#include "sign/SigningKey.h"

namespace deployment {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kSignatureLine = "[Signature]";

sign::SigningKey DemoKey()
{
    std::ifstream in(VNMINI_DEMO_PRIVATE_KEY, std::ios::binary);
    const std::string pem{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::string error;
    auto key = sign::SigningKey::FromPem(pem, error);
    if (!key) {
        throw std::runtime_error("the demo publisher key " + std::string(VNMINI_DEMO_PRIVATE_KEY) +
                                 " cannot be read: " + error);
    }
    return std::move(*key);
}

std::string Signed(const std::string& config, const sign::SigningKey& key, std::chrono::sys_seconds expires,
                   std::uint64_t serial)
{
    std::string error;
    const auto answer = sign::AnswerSigner::Sign(config, key, expires, serial, error);
    if (!answer) {
        throw std::runtime_error("the configuration cannot be signed: " + error);
    }
    return *answer;
}

// One byte of the Version value changed: still a well-formed answer, no longer what was signed.
std::string Tampered(std::string answer)
{
    const std::size_t value = answer.find("Version=");
    const std::size_t end = answer.find_first_of("\r\n", value);
    // Requires a non-empty Version value that ends before a line break.
    if (value == std::string::npos || end == std::string::npos || end == value + 8) {
        throw std::runtime_error("the configuration has no Version to tamper with");
    }
    char& last = answer[end - 1];
    // Changes the value's last character: 9 wraps to 0 and any other character goes to the next
    // one, e.g. Version=1.4 becomes Version=1.5.
    last = last == '9' ? '0' : static_cast<char>(last + 1);
    return answer;
}

std::string WithKeyIdOf(std::string answer, const std::string& keyId)
{
    // The search starts at the [Signature] line so that the KeyId replaced is the signature's; 6
    // is the length of "KeyId=".
    const std::size_t id = answer.find("KeyId=", answer.find(kSignatureLine));
    const std::size_t end = answer.find_first_of("\r\n", id);
    return answer.replace(id + 6, end - id - 6, keyId);
}

}  // namespace

SignedConfig::SignedConfig(const std::string& config, bool sign, std::uint64_t serial)
{
    const sign::SigningKey demo = DemoKey();
    // Generated on each construction, so it differs from the demo key.
    const sign::SigningKey stranger = sign::SigningKey::Generate();
    const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    const auto expires = now + std::chrono::hours(24 * 7);
    const std::string honest = Signed(config, demo, expires, serial);
    const std::string byStranger = Signed(config, stranger, expires, serial);
    // Serving unsigned changes only honest_; the attacks are derived from the signed answer either
    // way.
    honest_ = sign ? honest : config;
    // strip_signature keeps everything before the [Signature] line; old_serial uses serial - 1, or
    // 0 again when serial is 0.
    attacks_ = {
        {"tamper", Tampered(honest)},
        {"strip_signature", honest.substr(0, honest.find(kSignatureLine))},
        {"foreign_key", byStranger},
        {"forged_key_id", WithKeyIdOf(byStranger, demo.KeyId())},
        {"expired", Signed(config, demo, now - std::chrono::hours(24), serial)},
        {"old_serial", Signed(config, demo, expires, serial > 0 ? serial - 1 : 0)},
    };
}

const std::string& SignedConfig::Under(const std::string& attack) const
{
    const auto found = attacks_.find(attack);
    // Unknown names, "" included, fall back to the honest answer.
    return found == attacks_.end() ? honest_ : found->second;
}

}  // namespace deployment
