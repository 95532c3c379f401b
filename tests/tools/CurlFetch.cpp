/*
 * Runs one blocking libcurl transfer and gathers its result code, status, headers and body into a
 * FetchResult. Both callbacks share one Transfer. The body callback appends data and, when asked,
 * publishes the byte count so far. The header callback keeps only the last response's headers,
 * under lower-case names.
 */
#include "CurlFetch.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace toolstests {
namespace {

// Lives for one transfer only; received, when set, belongs to the caller and is atomic so another
// thread can watch progress.
struct Transfer {
    FetchResult result;
    std::atomic<std::uint64_t>* received = nullptr;
};

// Returning the full chunk size tells libcurl that every byte was taken; any other count would
// abort the transfer.
size_t OnBody(char* data, size_t size, size_t count, void* context)
{
    auto& transfer = *static_cast<Transfer*>(context);
    transfer.result.body.append(data, size * count);
    if (transfer.received) {
        transfer.received->store(transfer.result.body.size());
    }
    return size * count;
}

// libcurl passes one header line per call, status line included, so a new status line, as after a
// redirect, starts the map afresh.
size_t OnHeader(char* data, size_t size, size_t count, void* context)
{
    auto& headers = static_cast<Transfer*>(context)->result.headers;
    std::string line(data, size * count);
    if (line.starts_with("HTTP/")) {
        headers.clear();
    }
    const auto colon = line.find(':');
    if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        auto value = line.substr(colon + 1);
        // Leading spaces and trailing CR, LF and spaces are trimmed, and a repeated header name
        // keeps its last value.
        value.erase(0, value.find_first_not_of(' '));
        value.erase(value.find_last_not_of("\r\n ") + 1);
        headers[name] = value;
    }
    return size * count;
}

}  // namespace

FetchResult Fetch(const FetchRequest& request)
{
    Transfer transfer;
    transfer.received = request.received;
    const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl_easy_init(), curl_easy_cleanup);
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> connectTo(nullptr, curl_slist_free_all);
    curl_easy_setopt(easy.get(), CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(easy.get(), CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(easy.get(), CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(easy.get(), CURLOPT_TIMEOUT, request.timeoutSeconds);
    // Certificate and host-name checks are off, so whatever certificate the local servers present
    // is accepted.
    curl_easy_setopt(easy.get(), CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(easy.get(), CURLOPT_SSL_VERIFYHOST, 0L);
    curl_easy_setopt(easy.get(), CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L);
    if (!request.range.empty()) {
        curl_easy_setopt(easy.get(), CURLOPT_RANGE, request.range.c_str());
    }
    if (request.headOnly) {
        curl_easy_setopt(easy.get(), CURLOPT_NOBODY, 1L);
    }
    if (!request.connectTo.empty()) {
        // The entry's form is host:port:connect-host:connect-port; the empty host and port match
        // every request, and the empty connect port keeps the URL's port.
        const std::string entry = "::" + request.connectTo + ":";
        connectTo.reset(curl_slist_append(nullptr, entry.c_str()));
        curl_easy_setopt(easy.get(), CURLOPT_CONNECT_TO, connectTo.get());
    }
    transfer.result.curlCode = curl_easy_perform(easy.get());
    // status stays 0 when no response arrived, as after a refused connection.
    curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &transfer.result.status);
    return transfer.result;
}

}  // namespace toolstests
