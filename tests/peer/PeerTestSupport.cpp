/*
 * Implements the PeerTest fixture. SetUp starts the main-thread dispatcher, the local deployment
 * and the download transport. It keeps the package's bytes for comparisons and registers the
 * fixture with the event centre, so OnEvent records every event in arrival order. TearDown undoes
 * these steps in reverse order.
 */
#include "PeerTestSupport.h"

#include <fstream>

#include "http/HttpMgr.h"
#include "http/HttpTransports.h"
#include "support/MessagePump.h"
#include "support/TestHome.h"
#include "thread/MainThreadDispatcher.h"

namespace peertests {

void PeerTest::SetUp()
{
    InitMainThreadDispatcher();
    deployment.Start();
    package = testsupport::ReadFileBytes(deployment.Info().packagePath);
    InitDownloadTransport();
    DAEventCenter::Instance().AddListener(this);
}

void PeerTest::TearDown()
{
    DAEventCenter::Instance().RemoveListener(this);
    ShutdownDownloadTransport();
    deployment.Stop();
}

void PeerTest::OnEvent(std::int32_t id, std::int32_t a, std::int32_t b, ProtoValue& info)
{
    events.push_back({id, a, b, info});
}

std::wstring PeerTest::CreateDataFile(const std::string& name)
{
    // The file is zero-filled at the package's size so tests can tell untouched bytes from fetched
    // ones. The returned C: path is built from the same name.
    std::ofstream(testsupport::TestRoot() / "c" / name, std::ios::binary) << std::string(package.size(), '\0');
    return L"C:\\" + std::wstring(name.begin(), name.end());
}

std::string PeerTest::DataBytes(const std::string& name) const
{
    return testsupport::ReadFileBytes(testsupport::TestRoot() / "c" / name);
}

bool PeerTest::AwaitEvent(std::int32_t id)
{
    const auto arrived = [this, id] {
        for (const auto& event : events) {
            if (event.id == id) {
                return true;
            }
        }
        return false;
    };
    // Each pump round also runs CheckRetries when a download manager exists, so delayed retries
    // start. It gives up after 60 seconds.
    return testsupport::PumpMessagesUntil(arrived, std::chrono::seconds(60), [] {
        if (DownloadHttpMgr() != nullptr) {
            DownloadHttpMgr()->CheckRetries();
        }
    });
}

std::vector<std::int32_t> PeerTest::EventIds() const
{
    std::vector<std::int32_t> ids;
    for (const auto& event : events) {
        ids.push_back(event.id);
    }
    return ids;
}

std::wstring PeerTest::PackageUrl() const
{
    const std::string url = deployment.Info().packageUrl;
    return std::wstring(url.begin(), url.end());
}

}  // namespace peertests
