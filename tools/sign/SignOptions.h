#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The command line of vnmini-sign: its usage text, exit codes and parsed options. Parsing is
// stateless.
namespace sign {

inline constexpr const char* kUsage =
    "usage: vnmini-sign keygen DIR\n"
    "       vnmini-sign sign KEY CONFIG --expires DAYS --serial N [--output FILE]\n"
    "       vnmini-sign verify PUBKEY [PUBKEY...] CONFIG\n"
    "       vnmini-sign --help\n"
    "\n"
    "keygen  writes a new Ed25519 key pair into DIR (made when missing): publisher-private.pem\n"
    "        (readable by you alone; keep it off the servers) and publisher-public.pem (build the\n"
    "        installer with -DVNMINI_PUBLISHER_KEY=<it>). Existing files are never overwritten.\n"
    "sign    writes CONFIG as a signed answer, to stdout or FILE: its bytes with [Publish]\n"
    "        Expires= (DAYS days from now, 1 to 36500) and Serial= N (raise it with every\n"
    "        publication), then the [Signature] section. KEY is the private key PEM. A signed\n"
    "        CONFIG is signed anew.\n"
    "verify  checks a signed answer as the installer does (signature, key id, [Publish],\n"
    "        expiry; the serial's growth is the installer's own record) against the public\n"
    "        key(s), and prints the key id, serial, expiry and OK, or the check that failed.\n"
    "\n"
    "Exit: 0 done (verify: OK), 1 verify: a check failed, 2 bad usage, 3 a file or key cannot\n"
    "be read or written, or is the wrong kind of key.\n";

inline constexpr int kExitDone = 0;
inline constexpr int kExitRefused = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitFailed = 3;

inline constexpr int kMaxExpiresDays = 36500;

enum class Command { Help, Keygen, Sign, Verify };

struct Options {
    Command command = Command::Help;
    std::vector<std::string> paths;  // keygen: DIR; sign: KEY CONFIG; verify: PUBKEY... CONFIG
    int expiresDays = 0;
    std::uint64_t serial = 0;
    std::string output;  // empty: stdout
};

// The options, or nothing with `error` set to a message for the user.
std::optional<Options> ParseOptions(const std::vector<std::string>& arguments, std::string& error);

}  // namespace sign
