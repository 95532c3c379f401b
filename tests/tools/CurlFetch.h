#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>

namespace toolstests {

struct FetchRequest {
    std::string url;
    std::string range;      // "a-b" for CURLOPT_RANGE, empty for none
    std::string connectTo;  // an address to pin every connection to (the URL's port is kept)
    bool headOnly = false;
    bool followRedirects = false;
    long timeoutSeconds = 30;
    std::atomic<std::uint64_t>* received = nullptr;  // body bytes so far, updated while running
};

struct FetchResult {
    int curlCode = 0;
    long status = 0;
    std::map<std::string, std::string> headers;  // names in lower case, of the last response
    std::string body;
};

// One transfer with libcurl, the client the installer itself uses.
FetchResult Fetch(const FetchRequest& request);

}  // namespace toolstests
