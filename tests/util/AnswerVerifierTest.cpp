/*
 * Tests AnswerVerifier, which accepts an answer only when its [Signature] section holds an Ed25519
 * signature over exactly the bytes before that section, made by a key in its PublisherKeySet, and
 * the signed part carries a well-formed, unexpired [Publish] section. Answers are built with
 * AnswerSigner, or by signing any text directly with a SigningKey. They are then damaged by plain
 * text replacement, and each case checks the AnswerCheck that Verify reports. The fixture's
 * verifier trusts only `publisher`; `stranger` stands for any other key holder. Later tests cover
 * re-signing, key rotation, the built-in key set and loading public keys from PEM.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sign/AnswerSigner.h"
#include "sign/SigningKey.h"
#include "util/AnswerVerifier.h"
#include "util/SignatureSection.h"

namespace {

using namespace std::chrono;
using sign::AnswerSigner;
using sign::SigningKey;

// A fixed instant stands in for the current time, so expiry is judged against the same clock in
// every run. By default, answers expire a week after it.
const sys_seconds kNow = sys_days{2026y / December / 13} + 12h;
const sys_seconds kExpires = kNow + days(7);

// Uses "\r\n" line ends throughout. Tests derive a "\n"-only copy with WithLineFeeds, and edit the
// Version and Url text to damage the signed part.
constexpr std::string_view kConfig =
    "[Install]\r\nVersion=1.0.0\r\nUrl=http://update.example/tvinstaller.exe\r\nMd5=0123456789abcdef0123456789abcdef\r\n";

// Collects the public halves of the given keys. The rotation test shows that adding the same key
// twice keeps one copy.
PublisherKeySet KeysOf(std::initializer_list<const SigningKey*> signers)
{
    PublisherKeySet keys;
    for (const SigningKey* signer : signers) {
        keys.Add(signer->PublicKey());
    }
    return keys;
}

// Defaults to serial 7 and kExpires, which the first test reads back. A failed signing records a
// test failure carrying the signer's error and returns an empty string, so the calling test goes
// on instead of crashing.
std::string Signed(std::string_view config, const SigningKey& key, sys_seconds expires = kExpires, std::uint64_t serial = 7)
{
    std::string error;
    const std::optional<std::string> answer = AnswerSigner::Sign(config, key, expires, serial, error);
    EXPECT_TRUE(answer) << error;
    return answer.value_or("");
}

// An answer over any signed part, [Publish] or not, as only a key holder can make it.
std::string SignedPart(std::string_view signedPart, const SigningKey& key)
{
    // Signs exactly `signedPart` and appends the section with "\r\n" line ends. This gives a valid
    // signature over text the signer itself would refuse or rewrite.
    return std::string(signedPart) + SignatureSection{key.KeyId(), key.Sign(signedPart)}.Text("\r\n");
}

// Replaces only the first occurrence. A missing `from` fails the test and returns the text
// unchanged, so a mistyped case cannot silently pass as damage.
std::string Replaced(std::string text, std::string_view from, std::string_view to)
{
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// Drops every '\r', so each "\r\n" becomes "\n".
std::string WithLineFeeds(std::string_view text)
{
    std::string result;
    for (const char c : text) {
        if (c != '\r') {
            result += c;
        }
    }
    return result;
}

// The signature's base64 with its last data character changed in the bits that the 64 bytes
// leave unused: the same bytes, spelled another way.
std::string SecondSpelling(std::string base64)
{
    // 64 bytes encode to 88 characters ending in "==". The last data character, at size() - 3,
    // carries 2 data bits and 4 unused low bits, which are zero in canonical form. Its alphabet
    // index is therefore a multiple of 16, and setting bit 0 always changes the character: for
    // example, 'w' (48) becomes 'x' (49) while the decoded bytes stay the same.
    constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    char& last = base64[base64.size() - 3];
    last = kAlphabet[kAlphabet.find(last) | 1];
    return base64;
}

std::string SignatureLine(const std::string& answer)
{
    // The 8 skips "Ed25519=" itself. The value ends at the first '\r' or '\n', so this reads
    // answers with either line end.
    const std::size_t start = answer.find("Ed25519=") + 8;
    return answer.substr(start, answer.find_first_of("\r\n", start) - start);
}

class AnswerVerifierTest : public ::testing::Test {
protected:
    // Each test gets two fresh keys. Only the publisher's key is trusted by `verifier`.
    SigningKey publisher = SigningKey::Generate();
    SigningKey stranger = SigningKey::Generate();
    AnswerVerifier verifier{KeysOf({&publisher})};
};

TEST_F(AnswerVerifierTest, ASignedAnswerVerifiesAndHandsOutOnlyItsSignedPart)
{
    // Runs once with "\r\n" line ends and once with "\n" only.
    for (const std::string& config : {std::string(kConfig), WithLineFeeds(kConfig)}) {
        const std::string answer = Signed(config, publisher);
        const AnswerVerification result = verifier.Verify(answer, kNow);
        ASSERT_TRUE(result.Verified()) << result.Describe();
        // The signed part stops right before the "[Signature]" line, so it includes the line end
        // that precedes that line.
        EXPECT_EQ(result.signedPart, answer.substr(0, answer.find("[Signature]")));
        EXPECT_TRUE(result.signedPart.starts_with(config)) << "the configuration's own bytes come first";
        EXPECT_EQ(result.keyId, publisher.KeyId());
        EXPECT_EQ(result.serial, 7u);
        EXPECT_EQ(result.expires, kExpires);
        // The signer writes its section with the configuration's own line end: "\r\n" if the
        // configuration contains one anywhere, otherwise "\n".
        const std::string_view lineEnd = config.find("\r\n") == std::string::npos ? "\n" : "\r\n";
        EXPECT_TRUE(answer.ends_with(std::string(lineEnd) + "[Signature]" + std::string(lineEnd) + "KeyId=" +
                                     publisher.KeyId() + std::string(lineEnd) + "Ed25519=" + SignatureLine(answer) +
                                     std::string(lineEnd)))
            << answer;
    }
}

// RFC 8032's first test vector: the empty message, so the answer is the section alone. The
// signature checks out against an outside source, and only then does [Publish] come up.
TEST_F(AnswerVerifierTest, TheStandardTestVectorPassesTheSignatureCheck)
{
    const std::string raw = "\xd7\x5a\x98\x01\x82\xb1\x0a\xb7\xd5\x4b\xfe\xd3\xc9\x64\x07\x3a"
                            "\x0e\xe1\x72\xf3\xda\xa6\x23\x25\xaf\x02\x1a\x68\xf7\x07\x51\x1a";
    // The key id is computed from the key, so the answer below names the id the verifier will look
    // up.
    std::optional<PublisherKey> key = PublisherKey::FromRaw(raw);
    ASSERT_TRUE(key);
    const std::string keyId = key->KeyId();
    PublisherKeySet keys;
    keys.Add(std::move(*key));
    const AnswerVerifier vectorVerifier(std::move(keys));
    // e5564300c360ac72...438e7a100b in base64.
    const std::string signature =
        "5VZDAMNgrHKQhuLMgG6CioSHfx645dl02HPgZSJJAVVfuIIVkKM7rMYeOXAc+bRr0lv18FlbviRlUUFDjnoQCw==";
    // With nothing before "[Signature]", the signed part is empty.
    const std::string answer = "[Signature]\nKeyId=" + keyId + "\nEd25519=" + signature + "\n";
    // NoPublishSection rather than BadSignature shows that the signature check ran first and
    // passed.
    EXPECT_EQ(vectorVerifier.Verify(answer, kNow).check, AnswerCheck::NoPublishSection);
    // Changing one base64 character still gives 64 well-formed bytes but different ones. The
    // result is therefore BadSignature, not MalformedSignatureSection.
    EXPECT_EQ(vectorVerifier.Verify(Replaced(answer, "5VZD", "5VZE"), kNow).check, AnswerCheck::BadSignature);
}

TEST_F(AnswerVerifierTest, EachDamageIsRefusedByItsCheck)
{
    const std::string answer = Signed(kConfig, publisher);
    // The publisher's signature value, reused below to swap in other values.
    const std::string signature = SignatureLine(answer);
    // Same configuration, signed by the untrusted key.
    const std::string byStranger = Signed(kConfig, stranger);
    struct Case {
        const char* what;
        std::string answer;
        AnswerCheck check;
    };
    // The "[Signature]" line counts only at the start of a line and in this exact case. Anything
    // after the section, or a repeated key in it, is malformed. The base64 must decode canonically
    // to exactly 64 bytes: 84 characters decode to 63 bytes, and 86 plus "AA" (88 without padding)
    // decode to 66. Key ids are checked for form before lookup. "too large" prefixes ';' until the
    // answer is one byte over kMaxAnswerBytes. "expired" sets the expiry equal to kNow, which
    // already counts as expired.
    const std::vector<Case> cases = {
        {"a changed byte in the signed part", Replaced(answer, "1.0.0", "1.0.1"), AnswerCheck::BadSignature},
        {"a changed URL", Replaced(answer, "update.example", "evil.example/a"), AnswerCheck::BadSignature},
        {"line ends rewritten", Replaced(answer, "Version=1.0.0\r\n", "Version=1.0.0\n"), AnswerCheck::BadSignature},
        {"the signature stripped", answer.substr(0, answer.find("[Signature]")), AnswerCheck::NoSignatureSection},
        {"the [Signature] line indented", Replaced(answer, "[Signature]", " [Signature]"), AnswerCheck::NoSignatureSection},
        {"the [Signature] line in lower case", Replaced(answer, "[Signature]", "[signature]"), AnswerCheck::NoSignatureSection},
        {"signed by another key", byStranger, AnswerCheck::UnknownKeyId},
        {"another key's signature under the trusted key id",
         Replaced(answer, signature, SignatureLine(byStranger)), AnswerCheck::BadSignature},
        {"configuration appended after the signature", answer + "[Install]\r\nUrl=http://evil.example/x.exe\r\n",
         AnswerCheck::MalformedSignatureSection},
        {"a [Publish] appended after the signature", answer + "[Publish]\r\nSerial=99\r\n",
         AnswerCheck::MalformedSignatureSection},
        {"a second [Signature] section", answer + answer.substr(answer.find("[Signature]")),
         AnswerCheck::MalformedSignatureSection},
        {"a key given twice", answer + "KeyId=" + publisher.KeyId() + "\r\n", AnswerCheck::MalformedSignatureSection},
        {"no Ed25519=", answer.substr(0, answer.find("Ed25519=")), AnswerCheck::MalformedSignatureSection},
        {"the signature cut short", answer.substr(0, answer.find("Ed25519=") + 50), AnswerCheck::MalformedSignatureSection},
        {"junk in the base64", Replaced(answer, signature, "!" + signature.substr(1)), AnswerCheck::MalformedSignatureSection},
        {"base64 of 63 bytes", Replaced(answer, signature, signature.substr(0, 84)), AnswerCheck::MalformedSignatureSection},
        {"base64 of 66 bytes", Replaced(answer, signature, signature.substr(0, 86) + "AA"),
         AnswerCheck::MalformedSignatureSection},
        {"a second spelling of the same bytes", Replaced(answer, signature, SecondSpelling(signature)),
         AnswerCheck::MalformedSignatureSection},
        {"blanks inside the base64", Replaced(answer, signature, signature.substr(0, 40) + " " + signature.substr(40)),
         AnswerCheck::MalformedSignatureSection},
        {"a key id in upper case", Replaced(answer, publisher.KeyId(), "ABCDEF0123456789"),
         AnswerCheck::MalformedSignatureSection},
        {"a short key id", Replaced(answer, "KeyId=" + publisher.KeyId(), "KeyId=abc"), AnswerCheck::MalformedSignatureSection},
        {"too large", std::string(AnswerVerifier::kMaxAnswerBytes - answer.size() + 1, ';') + answer, AnswerCheck::TooLarge},
        {"expired", Signed(kConfig, publisher, kNow), AnswerCheck::Expired},
    };
    for (const Case& testCase : cases) {
        const AnswerVerification result = verifier.Verify(testCase.answer, kNow);
        EXPECT_EQ(result.check, testCase.check) << testCase.what << ": " << result.Describe();
        // A refused answer hands out no signed part, whatever check refused it, so no caller can
        // read unverified bytes.
        EXPECT_TRUE(result.signedPart.empty()) << testCase.what;
    }
}

TEST_F(AnswerVerifierTest, ExtraBlankLinesAndAKeyOrderAreNoDamage)
{
    const std::string answer = Signed(kConfig, publisher);
    const std::size_t keyId = answer.find("KeyId=");
    const std::size_t signature = answer.find("Ed25519=");
    // Keeps the signed part untouched but puts the Ed25519 line before KeyId, followed by a blank
    // line. The KeyId line is then followed by another blank line.
    const std::string swapped = answer.substr(0, keyId) + answer.substr(signature) + "\r\n" +
                                answer.substr(keyId, signature - keyId) + "\r\n";
    EXPECT_TRUE(verifier.Verify(swapped, kNow).Verified()) << swapped;
    // Removes the final "\r\n", so the Ed25519 value runs to the end of the text.
    EXPECT_EQ(verifier.Verify(answer.substr(0, answer.size() - 2), kNow).check, AnswerCheck::Verified)
        << "the last line needs no end";
}

TEST_F(AnswerVerifierTest, PublishIsReadFromTheSignedPartInItsForm)
{
    struct Case {
        const char* publish;
        AnswerCheck check;
    };
    // A missing or empty [Publish] section is NoPublishSection, but one with only some of Expires
    // and Serial is malformed. Expires must be UTC in the "T…Z" form. Serial must be unsigned
    // decimal that fits 64 bits: 18446744073709551616 is one past the largest value, which itself
    // verifies. An expiry equal to kNow is expired, while one second later verifies. Section and
    // key names match in any case, and blanks around keys and values are trimmed.
    const std::vector<Case> cases = {
        {"", AnswerCheck::NoPublishSection},
        {"[Publish]\r\n", AnswerCheck::NoPublishSection},
        {"[Publish]\r\nSerial=3\r\n", AnswerCheck::MalformedPublishSection},
        {"[Publish]\r\nExpires=2026-12-20T14:00:00Z\r\n", AnswerCheck::MalformedPublishSection},
        {"[Publish]\r\nExpires=2026-12-20 14:00:00\r\nSerial=3\r\n", AnswerCheck::MalformedPublishSection},
        {"[Publish]\r\nExpires=2026-12-20T14:00:00+01:00\r\nSerial=3\r\n", AnswerCheck::MalformedPublishSection},
        {"[Publish]\r\nExpires=2026-12-20T14:00:00Z\r\nSerial=-3\r\n", AnswerCheck::MalformedPublishSection},
        {"[Publish]\r\nExpires=2026-12-20T14:00:00Z\r\nSerial=3x\r\n", AnswerCheck::MalformedPublishSection},
        {"[Publish]\r\nExpires=2026-12-20T14:00:00Z\r\nSerial=18446744073709551616\r\n", AnswerCheck::MalformedPublishSection},
        {"[Publish]\r\nExpires=2026-12-13T12:00:00Z\r\nSerial=3\r\n", AnswerCheck::Expired},
        {"[Publish]\r\nExpires=2026-12-13T12:00:01Z\r\nSerial=18446744073709551615\r\n", AnswerCheck::Verified},
        {"[publish]\r\n expires = 2026-12-20T14:00:00Z \r\nSERIAL=0\r\n", AnswerCheck::Verified},
    };
    for (const Case& testCase : cases) {
        // SignedPart gives every case a valid signature, so only the [Publish] text decides the
        // result.
        const AnswerVerification result = verifier.Verify(SignedPart(std::string(kConfig) + testCase.publish, publisher), kNow);
        EXPECT_EQ(result.check, testCase.check) << testCase.publish << ": " << result.Describe();
    }
}

TEST_F(AnswerVerifierTest, SigningAgainReplacesThePublishValuesAndTheSignature)
{
    const std::string first = Signed(kConfig, publisher, kExpires, 7);
    const std::string again = Signed(first, publisher, kExpires + days(1), 8);
    const AnswerVerification result = verifier.Verify(again, kNow);
    ASSERT_TRUE(result.Verified()) << result.Describe();
    EXPECT_EQ(result.serial, 8u);
    EXPECT_EQ(result.expires, kExpires + days(1));
    // find equal to rfind means "[Publish]" occurs exactly once; the answer verified, so it is
    // present.
    EXPECT_EQ(again.find("[Publish]"), again.rfind("[Publish]"));
    EXPECT_EQ(again.find("Serial="), again.rfind("Serial="));
}

TEST_F(AnswerVerifierTest, TheSignerRefusesAConfigurationWhoseLastLineWouldEndItsSignedPart)
{
    std::string error;
    // The last line "[Signature]\r" has no "\n". The verifier would read it as the section line
    // that ends the signed part, so the signer refuses it.
    EXPECT_FALSE(AnswerSigner::Sign("[Install]\nVersion=1\n[Signature]\r", publisher, kExpires, 1, error));
    EXPECT_EQ(error, "the configuration has a line that reads as [Signature]");
}

TEST_F(AnswerVerifierTest, WhileKeysRotateEveryTrustedKeyVerifies)
{
    const SigningKey next = SigningKey::Generate();
    PublisherKeySet keys = KeysOf({&publisher, &next});
    // A duplicate of a key already in the set; the size check below shows it is not added again.
    keys.Add(publisher.PublicKey());
    EXPECT_EQ(keys.Keys().size(), 2u) << "a key is trusted once";
    const AnswerVerifier rotating(std::move(keys));
    EXPECT_TRUE(rotating.Verify(Signed(kConfig, publisher), kNow).Verified());
    EXPECT_TRUE(rotating.Verify(Signed(kConfig, next), kNow).Verified());
    const AnswerVerification result = rotating.Verify(Signed(kConfig, stranger), kNow);
    EXPECT_EQ(result.check, AnswerCheck::UnknownKeyId);
    // A refusal for an unknown key still reports which key id the answer named.
    EXPECT_EQ(result.keyId, stranger.KeyId());
}

TEST(BuiltInPublisherKeysTest, TheDefaultBuildTrustsTheDemoKey)
{
    // Reads the PEM file named by the VNMINI_DEMO_PRIVATE_KEY macro in binary.
    std::ifstream file(VNMINI_DEMO_PRIVATE_KEY, std::ios::binary);
    const std::string pem{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::string error;
    const std::optional<SigningKey> demo = SigningKey::FromPem(pem, error);
    ASSERT_TRUE(demo) << error;
    const PublisherKeySet keys = PublisherKeySet::BuiltIn();
    ASSERT_FALSE(keys.Keys().empty());
    // The built-in set contains the demo key exactly when BuiltInIncludesDemoKey says so.
    EXPECT_EQ(keys.Find(demo->KeyId()) != nullptr, PublisherKeySet::BuiltInIncludesDemoKey());
}

TEST(PublisherKeyTest, APemThatIsNotAnEd25519PublicKeyIsRefusedWithTheReason)
{
    const SigningKey key = SigningKey::Generate();
    std::string publicPem = key.PublicPem();
    struct Case {
        const char* what;
        std::string pem;
        const char* reason;
    };
    // Each `reason` must appear somewhere in the error text. The damaged case replaces four
    // characters past the header line with '!', which is outside the base64 alphabet. The last
    // case is a well-formed public key of another algorithm.
    const std::vector<Case> cases = {
        {"a private key", key.PrivatePem(), "a private key"},
        {"no PEM", "hello", "no \"-----BEGIN PUBLIC KEY-----\""},
        {"a damaged PEM", Replaced(publicPem, publicPem.substr(30, 4), "!!!!"), "damaged"},
        {"an X25519 key", "-----BEGIN PUBLIC KEY-----\nMCowBQYDK2VuAyEAGb9ECWmEzf6FQbrBZ9w7lshQhqowtrbLDFw4rXAxZuE=\n-----END PUBLIC KEY-----\n",
         "not an Ed25519 key"},
    };
    for (const Case& testCase : cases) {
        std::string error;
        EXPECT_FALSE(PublisherKey::FromPem(testCase.pem, error)) << testCase.what;
        EXPECT_NE(error.find(testCase.reason), std::string::npos) << testCase.what << ": " << error;
    }
    std::string error;
    const std::optional<PublisherKey> loaded = PublisherKey::FromPem(publicPem, error);
    ASSERT_TRUE(loaded) << error;
    // A valid public PEM yields the same key id as the signing key it came from.
    EXPECT_EQ(loaded->KeyId(), key.KeyId());
}

}  // namespace
