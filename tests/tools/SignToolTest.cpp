/*
 * Runs the built signing program through /bin/sh in a directory per test and checks its keygen,
 * sign and verify commands by exit code, stdout and stderr. SetUp gives each test a directory
 * named after it, holding config.ini with kConfig. Run changes into that directory, passes each
 * argument single-quoted, and reads both streams back from files. Every call therefore overwrites
 * the previous run's output.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Process.h"
#include "support/TestHome.h"
#include "tools/LocalDeployment.h"

namespace {

namespace fs = std::filesystem;

// The result of one run: the exit code and the full captured stdout and stderr.
struct Outcome {
    int code = -1;
    std::string out;
    std::string err;
};

void WriteFile(const fs::path& path, const std::string& bytes)
{
    // trunc drops any earlier contents, so a loop can rewrite the same file for each case.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

constexpr const char* kConfig = "[Install]\r\nVersion=1.0.0\r\nMd5=0123456789abcdef0123456789abcdef\r\n";

// The real vnmini-sign, run in a directory of the test's own.
class SignToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test's name keeps different tests apart; files left by an earlier run of the same
        // test are not removed.
        directory = testsupport::TestRoot() / "sign" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(directory);
        WriteFile(directory / "config.ini", kConfig);
    }

    Outcome Run(const std::vector<std::string>& arguments) const
    {
        const fs::path out = directory / "run.out";
        const fs::path err = directory / "run.err";
        // exec replaces the shell with the program, so the exit code read back is the program's
        // own.
        std::string command = "cd '" + directory.string() + "' && exec '" + VNMINI_SIGN_PROGRAM + "'";
        for (const std::string& argument : arguments) {
            command += " '" + argument + "'";
        }
        command += " > '" + out.string() + "' 2> '" + err.string() + "'";
        const auto process = platform::StartHostProgram({.program = "/bin/sh", .arguments = {"sh", "-c", command}});
        // Waits with no time-out before reading the exit code and the output files.
        process->Wait(platform::kInfinite);
        std::uint32_t code = 0;
        process->GetExitCode(&code);
        return {static_cast<int>(code), testsupport::ReadFileBytes(out), testsupport::ReadFileBytes(err)};
    }

    // A key pair in `name`/, its KeyId.
    std::string Keygen(const std::string& name) const
    {
        const Outcome outcome = Run({"keygen", name});
        EXPECT_EQ(outcome.code, 0) << outcome.err;
        // Reads the 16 characters at offset 6 of stdout as the KeyId; later checks expect it after
        // KeyId= in signed answers.
        return outcome.out.substr(6, 16);
    }

    fs::path directory;
};

TEST_F(SignToolTest, AKeyPairSignsAnAnswerThatVerifies)
{
    const std::string keyId = Keygen("keys");
    // The private key must be readable and writable by its owner only, while the public key must
    // be readable by others.
    EXPECT_EQ(fs::status(directory / "keys/publisher-private.pem").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_TRUE((fs::status(directory / "keys/publisher-public.pem").permissions() & fs::perms::others_read) != fs::perms::none);

    const Outcome sign = Run({"sign", "keys/publisher-private.pem", "config.ini", "--expires", "7", "--serial", "5",
                              "--output", "signed.ini"});
    ASSERT_EQ(sign.code, 0) << sign.err;
    const std::string answer = testsupport::ReadFileBytes(directory / "signed.ini");
    EXPECT_TRUE(answer.starts_with(kConfig)) << answer;
    EXPECT_NE(answer.find("\r\n[Publish]\r\nExpires="), std::string::npos) << answer;
    // The signed answer is the configuration unchanged, then a [Publish] section with Expires and
    // Serial, then a [Signature] section with KeyId and an Ed25519 value.
    EXPECT_NE(answer.find("\r\nSerial=5\r\n[Signature]\r\nKeyId=" + keyId + "\r\nEd25519="), std::string::npos) << answer;

    // Both "--expires 7" and "--expires=7" are accepted, and without --output the answer goes to
    // stdout.
    const Outcome toStdout = Run({"sign", "keys/publisher-private.pem", "config.ini", "--expires=7", "--serial=5"});
    EXPECT_EQ(toStdout.code, 0) << toStdout.err;
    EXPECT_TRUE(toStdout.out.starts_with(kConfig)) << toStdout.out;
    EXPECT_NE(toStdout.out.find("\r\nSerial=5\r\n[Signature]\r\nKeyId=" + keyId), std::string::npos) << toStdout.out;

    const Outcome verify = Run({"verify", "keys/publisher-public.pem", "signed.ini"});
    EXPECT_EQ(verify.code, 0) << verify.out << verify.err;
    EXPECT_TRUE(verify.out.starts_with("KeyId=" + keyId + "\nSerial=5\nExpires=")) << verify.out;
    // verify prints KeyId, Serial and an Expires time ending in Z, then OK.
    EXPECT_TRUE(verify.out.ends_with("Z\nOK\n")) << verify.out;

    // While keys rotate, the answer verifies against any of the trusted keys.
    Keygen("next");
    // Several public keys may be listed; an answer signed with the keys pair must still verify
    // when next's key comes first.
    const Outcome rotating = Run({"verify", "next/publisher-public.pem", "keys/publisher-public.pem", "signed.ini"});
    EXPECT_EQ(rotating.code, 0) << rotating.out;
}

TEST_F(SignToolTest, KeygenNeverOverwritesAKey)
{
    Keygen("keys");
    const std::string before = testsupport::ReadFileBytes(directory / "keys/publisher-private.pem");
    const Outcome again = Run({"keygen", "keys"});
    // A second keygen into the same directory exits with 3 and leaves the private key byte for
    // byte as it was.
    EXPECT_EQ(again.code, 3);
    EXPECT_NE(again.err.find("exists; a key is never overwritten"), std::string::npos) << again.err;
    EXPECT_EQ(testsupport::ReadFileBytes(directory / "keys/publisher-private.pem"), before);
}

TEST_F(SignToolTest, ADamagedAnswerNamesTheFailedCheck)
{
    Keygen("keys");
    Keygen("other");
    ASSERT_EQ(Run({"sign", "keys/publisher-private.pem", "config.ini", "--expires", "7", "--serial", "5", "--output",
                   "signed.ini"}).code, 0);
    ASSERT_EQ(Run({"sign", "other/publisher-private.pem", "config.ini", "--expires", "7", "--serial", "5", "--output",
                   "other.ini"}).code, 0);
    const std::string answer = testsupport::ReadFileBytes(directory / "signed.ini");
    std::string changed = answer;
    // Turns the first 1 of 1.0.0 into 2, a single changed byte inside the signed configuration.
    changed[changed.find("1.0.0")] = '2';
    struct Case {
        const char* what;
        std::string answer;
        const char* failure;
    };
    // Each kind of damage must exit with 1 and name its own failed check on stdout. Content
    // appended after [Signature] counts as a malformed signature section.
    const std::vector<Case> cases = {
        {"a changed byte", changed, "FAILED: bad signature"},
        {"the signature stripped", answer.substr(0, answer.find("[Signature]")), "FAILED: no signature section"},
        {"another key's answer", testsupport::ReadFileBytes(directory / "other.ini"), "FAILED: unknown key id"},
        {"bytes after the signature", answer + "[Install]\r\nMd5=ffffffffffffffffffffffffffffffff\r\n",
         "FAILED: malformed signature section"},
    };
    for (const Case& testCase : cases) {
        WriteFile(directory / "damaged.ini", testCase.answer);
        const Outcome verify = Run({"verify", "keys/publisher-public.pem", "damaged.ini"});
        EXPECT_EQ(verify.code, 1) << testCase.what;
        EXPECT_NE(verify.out.find(testCase.failure), std::string::npos) << testCase.what << ": " << verify.out;
    }
}

TEST_F(SignToolTest, WrongKeysFilesAndArgumentsAreClearErrors)
{
    Keygen("keys");
    WriteFile(directory / "garbled.pem", "-----BEGIN PUBLIC KEY-----\nnot a key\n-----END PUBLIC KEY-----\n");
    // A UTF-16 little-endian byte-order mark followed by text. The explicit length of 12 keeps the
    // embedded zero bytes, which would otherwise end the string.
    WriteFile(directory / "utf16.ini", std::string("\xFF\xFE[\0I\0]\0\r\0\n\0", 12));
    struct Case {
        std::vector<std::string> arguments;
        int code;
        const char* error;
    };
    // Problems with keys and files exit with 3 and usage errors with 2; each case's message must
    // appear in stderr.
    const std::vector<Case> cases = {
        {{"sign", "keys/publisher-public.pem", "config.ini", "--expires", "7", "--serial", "1"}, 3,
         "a public key; signing needs the private key"},
        {{"verify", "keys/publisher-private.pem", "config.ini"}, 3, "a private key, where the public key is needed"},
        {{"verify", "garbled.pem", "config.ini"}, 3, "garbled.pem: the PEM public key is damaged"},
        {{"verify", "missing.pem", "config.ini"}, 3, "missing.pem: cannot be read"},
        {{"sign", "keys/publisher-private.pem", "missing.ini", "--expires", "7", "--serial", "1"}, 3, "missing.ini: cannot be read"},
        {{"sign", "keys/publisher-private.pem", "utf16.ini", "--expires", "7", "--serial", "1"}, 3, "not UTF-8 text"},
        {{}, 2, "no command"},
        {{"seal", "a", "b"}, 2, "unknown command \"seal\""},
        {{"sign", "keys/publisher-private.pem", "config.ini", "--expires", "7"}, 2, "sign needs --expires DAYS and --serial N"},
        {{"sign", "keys/publisher-private.pem", "config.ini", "--expires", "0", "--serial", "1"}, 2, "--expires takes"},
        {{"sign", "keys/publisher-private.pem", "config.ini", "--expires", "7", "--serial", "-1"}, 2, "--serial takes"},
        {{"sign", "keys/publisher-private.pem", "--expires", "7", "--serial", "1"}, 2, "sign takes a private key and a configuration"},
        {{"verify", "config.ini"}, 2, "verify takes one or more public keys"},
        {{"verify", "keys/publisher-public.pem", "config.ini", "--serial", "1"}, 2, "unknown option --serial for verify"},
    };
    for (const Case& testCase : cases) {
        const Outcome outcome = Run(testCase.arguments);
        EXPECT_EQ(outcome.code, testCase.code) << testCase.error;
        EXPECT_NE(outcome.err.find(testCase.error), std::string::npos) << outcome.err;
    }
    // --help is no error: it exits with 0 and prints the usage text on stdout.
    const Outcome help = Run({"verify", "--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_TRUE(help.out.starts_with("usage: vnmini-sign keygen DIR\n")) << help.out;
}

}  // namespace
