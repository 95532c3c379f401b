#pragma once

class CCurlWorkshop;
class CHttpMgr;

// The two process-wide transports, each a curl workshop with its manager: one for the
// program's commands, one for the download engine's range requests. Main thread only. Init
// creates what is missing and starts the workshop's thread; Shutdown stops the thread, drops
// the workshop's requests and ends the attempt of every listed request, which keeps neither
// manager nor workshop (a command ends with its completion, CHttpCommand.h).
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
