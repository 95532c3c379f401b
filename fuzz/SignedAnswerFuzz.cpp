#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "sign/AnswerSigner.h"
#include "sign/SigningKey.h"
#include "util/AnswerVerifier.h"
#include "util/SignatureSection.h"

namespace {

using namespace std::chrono;

const sys_seconds kNow = sys_days{2026y / December / 13};

[[noreturn]] void Fail(const char* property)
{
    std::fprintf(stderr, "SignedAnswerFuzz: %s\n", property);
    std::abort();
}

// The demo key, so that answers signed by vnmini-sign with it seed the corpus and reach the
// checks after the signature.
const sign::SigningKey& Key()
{
    static const sign::SigningKey key = [] {
        std::ifstream file(VNMINI_DEMO_PRIVATE_KEY, std::ios::binary);
        const std::string pem{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        std::string error;
        std::optional<sign::SigningKey> demo = sign::SigningKey::FromPem(pem, error);
        if (!demo) {
            Fail("the demo key does not load");
        }
        return std::move(*demo);
    }();
    return key;
}

const AnswerVerifier& Verifier()
{
    static const AnswerVerifier verifier = [] {
        PublisherKeySet keys;
        keys.Add(Key().PublicKey());
        return AnswerVerifier(std::move(keys));
    }();
    return verifier;
}

// The bytes as an answer off the network: the split is at a line start, and nothing but a
// verified answer hands out a signed part, which is then exactly the bytes before the split.
void CheckAnswer(std::string_view answer)
{
    const std::optional<std::size_t> start = SignatureSection::FindStart(answer);
    if (start && (!answer.substr(*start).starts_with(SignatureSection::kHeader) || (*start > 0 && answer[*start - 1] != '\n'))) {
        Fail("the signature section does not start a line");
    }
    const AnswerVerification result = Verifier().Verify(answer, kNow);
    if (!result.Verified() && !result.signedPart.empty()) {
        Fail("a refused answer hands out a signed part");
    }
    if (result.Verified() && (!start || result.signedPart != answer.substr(0, *start))) {
        Fail("the signed part is not the bytes before the signature section");
    }
}

// The bytes as a publisher's configuration: what the signer writes verifies, with its serial.
void CheckSigned(std::string_view config)
{
    std::string error;
    const std::optional<std::string> answer = sign::AnswerSigner::Sign(config, Key(), kNow + days(7), 42, error);
    if (!answer) {
        return;
    }
    const AnswerVerification result = Verifier().Verify(*answer, kNow);
    if (!result.Verified()) {
        Fail("a signed configuration does not verify");
    }
    if (result.serial != 42u || result.expires != kNow + days(7)) {
        Fail("the signed [Publish] values do not read back");
    }
}

}  // namespace

// The first byte picks how the rest is read: as an answer, or as a configuration to sign.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1) {
        CheckSigned(bytes);
    } else {
        CheckAnswer(bytes);
    }
    return 0;
}
