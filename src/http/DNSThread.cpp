/*
 * Runs one name lookup on this object's own thread and posts its result through the main thread's
 * queue. StartLookup ends any earlier lookup before rewriting the fields that the worker reads.
 */
#include "http/DNSThread.h"

#include "nettool/DnsClient.h"
#include "util/DeploymentData.h"

namespace {

constexpr std::size_t kMinHostLength = 3;
constexpr std::uint32_t kEarlierLookupWaitMs = 500;

}  // namespace

bool CDNSThread::StartLookup(const std::string& host, void* owner, DnsResultCallback callback)
{
    if (owner == nullptr || host.size() < kMinHostLength) {
        return false;
    }
    // This must come before the writes below, because a still-running earlier lookup reads these
    // fields.
    DestroyThread(kEarlierLookupWaitMs);
    const NameServerSettings& nameServers = DeploymentData::Current().NameServers();
    callback_ = callback;
    host_ = host;
    owner_ = owner;
    resolvers_ = nameServers.publicResolvers;
    port_ = nameServers.port;
    return StartThread();
}

void CDNSThread::Run()
{
    const auto answer = CDnsClient::Resolve(host_, resolvers_, port_, [this] { return StopRequested(); });
    if (StopRequested()) {
        return;
    }
    PostNetToolCompletion(callback_, answer ? 0 : -1, owner_, host_, answer ? answer->AddressText() : std::string());
}
