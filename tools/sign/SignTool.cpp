/*
 * Carries out a parsed command. Run dispatches on it, and Keygen, Sign and Verify read their files
 * with size limits and hand the work to SigningKey, AnswerSigner and AnswerVerifier. Each turns
 * the outcome into an exit code, and Fail prints to stderr and returns the code for files or keys
 * that cannot be used. The methods index options_.paths without checking its size and rely on
 * ParseOptions having checked each command's path count.
 */
#include "sign/SignTool.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/File.h"
#include "platform/PathMapping.h"
#include "sign/AnswerSigner.h"
#include "sign/SigningKey.h"
#include "util/AnswerVerifier.h"
#include "util/UtcTimestamp.h"

namespace sign {
namespace {

// Caps a key file at 64 KiB before it is parsed as PEM.
constexpr std::size_t kMaxKeyFileBytes = 64 * 1024;
constexpr const char* kPrivateKeyName = "publisher-private.pem";
constexpr const char* kPublicKeyName = "publisher-public.pem";

// The whole file, or nothing with `error` set; a file over `maxBytes` is refused.
std::optional<std::string> ReadFile(const std::string& path, std::size_t maxBytes, std::string& error)
{
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        error = path + ": cannot be read";
        return std::nullopt;
    }
    // Reads one byte more than allowed so that an oversized file shows itself. With a limit of
    // 65536, a 65537-byte file fills all 65537 bytes and is refused. A shorter file stops early at
    // end of file, which is not bad().
    std::string contents(maxBytes + 1, '\0');
    stream.read(contents.data(), static_cast<std::streamsize>(contents.size()));
    if (stream.bad()) {
        error = path + ": cannot be read";
        return std::nullopt;
    }
    contents.resize(static_cast<std::size_t>(stream.gcount()));
    if (contents.size() > maxBytes) {
        error = path + ": larger than " + std::to_string(maxBytes) + " bytes";
        return std::nullopt;
    }
    return contents;
}

// Creates `path` afresh, never over an existing file; `ownerOnly` keeps other users out from
// the moment it exists.
bool WriteNewFile(const std::filesystem::path& path, const std::string& contents, bool ownerOnly)
{
    // The path is made absolute and normalised before conversion; an empty result fails the write.
    const std::wstring systemPath = platform::ToSystemPath(std::filesystem::absolute(path).lexically_normal().string());
    platform::File file;
    // CreateNew refuses an existing file, and sharing None keeps others from opening it while it
    // is written.
    platform::FileOpenMode mode{platform::FileAccess::Write, platform::FileShare::None, platform::FileCreation::CreateNew};
    mode.ownerOnly = ownerOnly;
    std::size_t written = 0;
    // Success needs every byte written and the close to succeed as well.
    return !systemPath.empty() && file.Open(systemPath, mode) && file.Write(contents.data(), contents.size(), written) &&
           written == contents.size() && file.Close();
}

std::chrono::sys_seconds Now()
{
    // Truncated to whole seconds to match the sys_seconds that the signer and verifier take.
    return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
}

}  // namespace

SignTool::SignTool(Options options) : options_(std::move(options)) {}

int SignTool::Run()
{
    switch (options_.command) {
    case Command::Keygen:
        return Keygen();
    case Command::Sign:
        return Sign();
    case Command::Verify:
        return Verify();
    case Command::Help:
        break;
    }
    // Help prints the usage to stdout and succeeds, unlike a parse error, which prints it to
    // stderr with exit code 2.
    std::fputs(kUsage, stdout);
    return kExitDone;
}

int SignTool::Fail(const std::string& what)
{
    std::fprintf(stderr, "vnmini-sign: %s\n", what.c_str());
    return kExitFailed;
}

int SignTool::Keygen()
{
    const std::filesystem::path directory = options_.paths[0];
    const std::filesystem::path privatePath = directory / kPrivateKeyName;
    const std::filesystem::path publicPath = directory / kPublicKeyName;
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error) {
        return Fail(directory.string() + ": cannot be made: " + error.message());
    }
    for (const std::filesystem::path& path : {privatePath, publicPath}) {
        // symlink_status also catches a link at the key's name, even a dangling one, so nothing is
        // written through it.
        if (std::filesystem::exists(std::filesystem::symlink_status(path))) {
            return Fail(path.string() + ": exists; a key is never overwritten");
        }
    }
    const SigningKey key = SigningKey::Generate();
    if (!WriteNewFile(privatePath, key.PrivatePem(), true)) {
        return Fail(privatePath.string() + ": cannot be written");
    }
    if (!WriteNewFile(publicPath, key.PublicPem(), false)) {
        return Fail(publicPath.string() + ": cannot be written");
    }
    std::printf("KeyId=%s\nprivate key: %s (keep it secret)\npublic key: %s (build with -DVNMINI_PUBLISHER_KEY=%s)\n",
                key.KeyId().c_str(), privatePath.c_str(), publicPath.c_str(),
                std::filesystem::absolute(publicPath).c_str());
    return kExitDone;
}

int SignTool::Sign()
{
    const std::string& keyPath = options_.paths[0];
    const std::string& configPath = options_.paths[1];
    std::string error;
    // Each step stops at its first failure with exit code 3, and the key or configuration path is
    // prefixed to the reason.
    const std::optional<std::string> pem = ReadFile(keyPath, kMaxKeyFileBytes, error);
    if (!pem) {
        return Fail(error);
    }
    const std::optional<SigningKey> key = SigningKey::FromPem(*pem, error);
    if (!key) {
        return Fail(keyPath + ": " + error);
    }
    const std::optional<std::string> config = ReadFile(configPath, AnswerVerifier::kMaxAnswerBytes, error);
    if (!config) {
        return Fail(error);
    }
    // Expiry counts from this run: --expires 30 at 12:00:00 gives 12:00:00 UTC thirty days later.
    const std::chrono::sys_seconds expires = Now() + std::chrono::days(options_.expiresDays);
    const std::optional<std::string> answer = AnswerSigner::Sign(*config, *key, expires, options_.serial, error);
    if (!answer) {
        return Fail(configPath + ": " + error);
    }
    if (options_.output.empty()) {
        // Only the answer's bytes go to stdout, so it can be redirected. The summary is printed
        // only for file output, and then on stderr.
        std::fwrite(answer->data(), 1, answer->size(), stdout);
        return std::fflush(stdout) == 0 ? kExitDone : Fail("stdout cannot be written");
    }
    std::ofstream output(options_.output, std::ios::binary | std::ios::trunc);
    output.write(answer->data(), static_cast<std::streamsize>(answer->size()));
    // Closing before the check makes a failed final flush count as a write failure.
    output.close();
    if (!output) {
        return Fail(options_.output + ": cannot be written");
    }
    std::fprintf(stderr, "signed %s with KeyId=%s, Serial=%llu, Expires=%s\n", options_.output.c_str(),
                 key->KeyId().c_str(), static_cast<unsigned long long>(options_.serial),
                 UtcTimestamp::Format(expires).c_str());
    return kExitDone;
}

int SignTool::Verify()
{
    const std::string& configPath = options_.paths.back();
    std::string error;
    PublisherKeySet keys;
    // Every path but the last is a public key. Each must read and parse, or the run fails with
    // exit code 3 before anything is verified.
    for (std::size_t i = 0; i + 1 < options_.paths.size(); ++i) {
        const std::optional<std::string> pem = ReadFile(options_.paths[i], kMaxKeyFileBytes, error);
        if (!pem) {
            return Fail(error);
        }
        std::optional<PublisherKey> key = PublisherKey::FromPem(*pem, error);
        if (!key) {
            return Fail(options_.paths[i] + ": " + error);
        }
        keys.Add(std::move(*key));
    }
    // A file too large for the installer is read one byte past the limit, so that the verifier
    // names it.
    const std::optional<std::string> answer = ReadFile(configPath, AnswerVerifier::kMaxAnswerBytes + 1, error);
    if (!answer) {
        return Fail(error);
    }
    const AnswerVerification result = AnswerVerifier(std::move(keys)).Verify(*answer, Now());
    // Fields the verifier recovered are printed even when it then refuses the answer, so a failure
    // still shows which key, serial and expiry it concerned.
    if (!result.keyId.empty()) {
        std::printf("KeyId=%s\n", result.keyId.c_str());
    }
    if (result.serial) {
        std::printf("Serial=%llu\n", static_cast<unsigned long long>(*result.serial));
    }
    if (result.expires) {
        std::printf("Expires=%s\n", UtcTimestamp::Format(*result.expires).c_str());
    }
    if (!result.Verified()) {
        std::printf("FAILED: %s\n", result.Describe().c_str());
        // A refused answer gives exit code 1, distinct from 3 for inputs that cannot be used.
        return kExitRefused;
    }
    std::printf("OK\n");
    return kExitDone;
}

}  // namespace sign
