#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "nettool/NetToolCompletion.h"
#include "thread/SimpleThread.h"

// Called on the main thread with 0 and the addresses joined by ";" (empty when the answer held
// only aliases), or -1 and empty text when no resolver answered; the owner comes back as the
// second argument.
using DnsResultCallback = NetToolCompletion;

// Resolves one host name on a thread of its own by asking the public resolvers of the
// deployment data in turn, bypassing the system resolver and its cache. Each lookup starts a
// fresh thread and asks the resolvers again.
class CDNSThread : public CSimpleThread {
public:
    CDNSThread() = default;
    ~CDNSThread() override { DestroyThread(100); }

    // Ends an earlier lookup of this object first (forcibly after 500 ms), then looks `host`
    // up and posts `callback(code, owner, host, addresses)`. False, and nothing started, for
    // a null owner or a host shorter than 3 characters; false too when the thread cannot start.
    // A lookup ended by DestroyThread posts nothing.
    bool StartLookup(const std::string& host, void* owner, DnsResultCallback callback);

protected:
    void Run() override;

private:
    DnsResultCallback callback_ = nullptr;
    std::string host_;
    void* owner_ = nullptr;
    // Copied from the deployment data on the main thread when a lookup starts.
    std::vector<std::string> resolvers_;
    std::uint16_t port_ = 0;
};
