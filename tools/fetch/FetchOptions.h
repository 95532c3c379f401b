/*
 * Declares the program's usage text and the Options that ParseOptions fills from the command line.
 * FetchSession reads these fields to start and then check one download.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fetch {

inline constexpr const char* kUsage =
    "usage: vnmini-fetch --size BYTES --md5 HEX [--sha256 HEX] [--ips \"A;B;C\"] [--cdn HOST]\n"
    "                    [--cdn-min-speed BYTES_PER_S] [--log-url URL] [--info JSON]\n"
    "                    [--blocks FILE] URL OUTPUT\n"
    "\n"
    "Downloads URL to the host path OUTPUT with the download engine: from the URL's host and up\n"
    "to two of the --ips addresses at once, falling back to the --cdn host when they are slower\n"
    "than --cdn-min-speed (default 0) for 20 s or all fail. OUTPUT.tvdt and OUTPUT.tvdt.tvmt keep\n"
    "a stopped download resumable. --log-url uploads the report of the download there.\n"
    "--blocks names the package's block list (the block size, then a SHA-256 per block): every\n"
    "block is checked as it completes, and a source that sent a wrong block is dropped (stderr\n"
    "says so); a resumed download checks the blocks it kept.\n"
    "\n"
    "The MD5 (and the SHA-256 when --sha256 is given) is computed while the file downloads.\n"
    "An OUTPUT of the expected size is checked first; one whose digests differ is moved to\n"
    "OUTPUT.bad and downloaded again.\n"
    "\n"
    "Exit: 0 done and the digests match, 1 bad usage, 2 the download failed, 3 the MD5 or the\n"
    "SHA-256 of the downloaded file differs, 4 the data file cannot be used or written (disk full, access\n"
    "denied, a symbolic link, another download on it; the reason on stderr), 130 interrupted\n"
    "(the download resumes on the next run).\n";

struct Options {
    // Greater than zero after ParseOptions.
    std::int64_t size = 0;
    // Exactly 32 hex digits, lowercased by ParseOptions.
    std::string md5;
    // Empty: not checked.
    std::string sha256;
    // The raw --ips text, passed on to the engine unparsed.
    std::string ips;
    std::string cdnHost;
    // Bytes per second, never negative; 0 when --cdn-min-speed is absent.
    std::int64_t cdnMinSpeed = 0;
    std::string logUrl;
    std::string info;
    // Empty when --blocks is not given; then no blocks are checked.
    std::string blocksPath;
    // The first positional word; output is the second.
    std::string url;
    std::string output;
    // When set, ParseOptions returns at once, and the other fields are neither filled nor
    // validated.
    bool help = false;
};

// The options, or nullopt with `error` set to a message for the user.
std::optional<Options> ParseOptions(const std::vector<std::string>& arguments, std::string& error);

}  // namespace fetch
