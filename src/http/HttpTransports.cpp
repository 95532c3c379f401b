/*
 * Holds the two process-wide transports as function-local statics, each an owned workshop and
 * manager. Init creates only the parts that are missing and Shutdown tears down only those
 * present, so both calls may be repeated.
 */
#include "http/HttpTransports.h"

#include <memory>

#include "http/CurlWorkshop.h"
#include "http/HttpMgr.h"

namespace {

struct HttpTransport {
    std::unique_ptr<CCurlWorkshop> workshop;
    std::unique_ptr<CHttpMgr> mgr;
};

HttpTransport& CommandTransport()
{
    static HttpTransport transport;
    return transport;
}

HttpTransport& DownloadTransport()
{
    static HttpTransport transport;
    return transport;
}

bool Init(HttpTransport& transport)
{
    if (!transport.workshop) {
        transport.workshop = std::make_unique<CCurlWorkshop>();
        // Init runs before StartThread, so the thread starts on a prepared workshop.
        transport.workshop->Init();
        transport.workshop->StartThread();
    }
    if (!transport.mgr) {
        transport.mgr = std::make_unique<CHttpMgr>();
    }
    return true;
}

bool Shutdown(HttpTransport& transport)
{
    if (transport.workshop) {
        // The thread is waited for without limit before UnInit, so the workshop has stopped before
        // its manager tells the listed requests that the transport ended.
        transport.workshop->DestroyThread(platform::kInfinite);
        transport.workshop->UnInit();
        transport.workshop.reset();
    }
    if (transport.mgr) {
        transport.mgr->DetachAll();
        transport.mgr.reset();
    }
    return true;
}

}  // namespace

bool InitCommandTransport()
{
    return Init(CommandTransport());
}

bool ShutdownCommandTransport()
{
    return Shutdown(CommandTransport());
}

bool InitDownloadTransport()
{
    return Init(DownloadTransport());
}

bool ShutdownDownloadTransport()
{
    return Shutdown(DownloadTransport());
}

CCurlWorkshop* CommandWorkshop()
{
    return CommandTransport().workshop.get();
}

CHttpMgr* CommandHttpMgr()
{
    return CommandTransport().mgr.get();
}

CCurlWorkshop* DownloadWorkshop()
{
    return DownloadTransport().workshop.get();
}

CHttpMgr* DownloadHttpMgr()
{
    return DownloadTransport().mgr.get();
}
