#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/DownloadTask.h"

// The download engine's entry points for the program. Main thread only.
//
// DAInit starts the download transport and the engine timer (once, however often it is
// called); DAUninit kills the timer and shuts the transport down, leaving the tasks in the
// queue. DAAddDownloadTask passes the callbacks set with DASetDownloadCallbacks (the
// installer's, or a driver's own) with user data 0; null strings are taken as empty. A block list given makes the task check every
// block of it as it completes (CDownloadTask::SetBlockList).
bool DAInit();
bool DAUninit();
void DASetDownloadCallbacks(DownloadProgressCallback progress, DownloadCompletionCallback completion);
// Tasks added afterwards hash their file as it arrives and hand its MD5 and SHA-256 to
// `digests` before their completion callback; null (the default) hashes nothing.
void DASetDigestsCallback(DownloadDigestsCallback digests);
bool DAAddDownloadTask(const wchar_t* url, const wchar_t* ipListText, const wchar_t* cdnHost, std::int64_t cdnMinSpeed,
                       const wchar_t* fullPath, const wchar_t* fileHash, std::int64_t fileSize, const char* infoJson,
                       std::uintptr_t userData, std::shared_ptr<const BlockList> blockList = nullptr);
bool DACancelDownloadFile(const wchar_t* url, const wchar_t* fullPath);
