/*
 * Tests the deployment's signed configuration answer and its package hashes. The fixture's
 * deployment serves an answer that must verify against the built-in publisher keys. Each
 * "config_attack" value set on the "update" source must fail with its own AnswerCheck, while
 * "update2" keeps verifying. A second test starts its own deployment in collision mode and
 * compares the package with its twin by size, MD5 and SHA-256.
 */
#include "CurlFetch.h"
#include "DeploymentTest.h"

#include "deployment/Md5.h"
#include "util/AnswerVerifier.h"
#include "util/PublisherKeySet.h"

#include <chrono>

namespace toolstests {
namespace {

using SignedConfigTest = DeploymentTest;

constexpr const char* kConfigPath = "/tvminiinstall.txt";

// Verification is done against the current time floored to whole seconds, so expiry is judged at
// the moment of each call.
AnswerVerification Verify(const std::string& answer)
{
    return AnswerVerifier(PublisherKeySet::BuiltIn())
        .Verify(answer, std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()));
}

// The deployment signs what it serves, as a publisher would, and each attacker switch breaks
// exactly the check it stands for, on its source only.
TEST_F(SignedConfigTest, TheAnswerVerifiesAndEachAttackFailsItsOwnCheck)
{
    const deployment::DeploymentInfo& info = deployment.Info();
    // Fetched before any switch is set, so this is the unaltered answer every case below is
    // measured against.
    const AnswerVerification honest = Verify(Fetch({.url = SourceUrl("update", kConfigPath)}).body);
    ASSERT_TRUE(honest.Verified()) << honest.Describe();
    EXPECT_EQ(honest.serial, info.configSerial);
    // The signed part carries "Sha256=" plus the package's hex digest, so a verified answer pins
    // the exact package bytes.
    EXPECT_NE(honest.signedPart.find("Sha256=" + info.packageSha256), std::string::npos);
    deployment::Sha256 sha256;
    sha256.Update(package);
    EXPECT_EQ(info.packageSha256, sha256.HexDigest());

    struct Case {
        const char* attack;
        AnswerCheck expected;
    };
    // "forged_key_id" is expected to give BadSignature, not UnknownKeyId: the verifier finds a key
    // for the named id and then the signature fails under it.
    for (const Case& c : {Case{"tamper", AnswerCheck::BadSignature},
                          Case{"strip_signature", AnswerCheck::NoSignatureSection},
                          Case{"foreign_key", AnswerCheck::UnknownKeyId},
                          Case{"forged_key_id", AnswerCheck::BadSignature},
                          Case{"expired", AnswerCheck::Expired}}) {
        SCOPED_TRACE(c.attack);
        deployment.SetSwitch("update", std::string(R"({"config_attack": ")") + c.attack + "\"}");
        EXPECT_EQ(Verify(Fetch({.url = SourceUrl("update", kConfigPath)}).body).check, c.expected);
        // The same fetch from "update2" must still verify, which shows the switch reaches only its
        // own source.
        EXPECT_TRUE(Verify(Fetch({.url = SourceUrl("update2", kConfigPath)}).body).Verified());
    }
    // Signature checks alone accept an older serial; only the serial comparison below tells it
    // apart.
    deployment.SetSwitch("update", R"({"config_attack": "old_serial"})");
    const AnswerVerification older = Verify(Fetch({.url = SourceUrl("update", kConfigPath)}).body);
    ASSERT_TRUE(older.Verified()) << "validly signed, only older";
    EXPECT_EQ(older.serial, info.configSerial - 1);
}

// With the package made from one block of the collision pair, the twin has its MD5 and size
// and another SHA-256.
TEST(SignedConfigCollisionTest, ThePackagesTwinKeepsTheMd5AndSizeButNotTheSha256)
{
    // This test builds its own deployment because packageCollision has to be set in the options
    // before Start.
    auto options = testsupport::LocalDeployment::TestOptions();
    options.packageCollision = true;
    testsupport::LocalDeployment deployment;
    deployment.Start(options);
    const std::string url = deployment.Info().sourceUrls.at("mirror1") + "/tvinstaller.exe";
    const std::string package = Fetch({.url = url}).body;
    // After this switch the same mirror1 URL serves the twin instead of the package.
    deployment.SetSwitch("mirror1", R"({"package_twin": true})");
    const std::string twin = Fetch({.url = url}).body;

    EXPECT_EQ(package.size(), twin.size());
    EXPECT_NE(package, twin);
    EXPECT_EQ(deployment::Md5::Hex(package), deployment::Md5::Hex(twin));
    EXPECT_EQ(deployment::Md5::Hex(package), deployment.Info().packageMd5);
    deployment::Sha256 packageSha;
    packageSha.Update(package);
    deployment::Sha256 twinSha;
    twinSha.Update(twin);
    const std::string packageDigest = packageSha.HexDigest();
    EXPECT_EQ(packageDigest, deployment.Info().packageSha256);
    // Equal MD5 and size but different bytes, so only the SHA-256 tells the two apart.
    EXPECT_NE(twinSha.HexDigest(), packageDigest);
}

}  // namespace
}  // namespace toolstests
