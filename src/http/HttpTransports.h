#pragma once

class CCurlWorkshop;
class CHttpMgr;

// The two process-wide transports, each a curl workshop with its manager: one for the
// program's commands, one for the download engine's range requests. Main thread only. Init
// creates what is missing and starts the workshop's thread; Shutdown stops the thread, drops
// the workshop's requests and leaves every listed request without manager and workshop.
// Both always return true.
bool InitCommandTransport();
bool ShutdownCommandTransport();
bool InitDownloadTransport();
bool ShutdownDownloadTransport();

// Null outside Init ... Shutdown.
CCurlWorkshop* CommandWorkshop();
CHttpMgr* CommandHttpMgr();
CCurlWorkshop* DownloadWorkshop();
CHttpMgr* DownloadHttpMgr();
