/*
 * Implements the engine entry points over the task queue singleton and the event center. DAInit
 * and DAUninit pair the download transport with a one-second timer that drives
 * CDownloadTaskQueue::OnTimer. The center's started flag makes repeated init or uninit calls do
 * nothing to the timer and listener. The other calls forward to the queue after turning null
 * strings into empty ones.
 */
#include "engine/DownloadEngine.h"

#include "engine/DownloadTaskQueue.h"
#include "http/HttpTransports.h"
#include "peer/DAEventCenter.h"
#include "platform/Timers.h"

namespace {

// Timer period in milliseconds; each tick runs one pass of the queue.
constexpr std::uint32_t kEngineTickMs = 1000;

// Has the shape a timer callback needs; its arguments are ignored because the engine has one timer
// and one queue.
void EngineTimerProc(platform::HWND window, platform::UINT message, platform::UINT_PTR id, std::uint32_t time)
{
    static_cast<void>(window);
    static_cast<void>(message);
    static_cast<void>(id);
    static_cast<void>(time);
    CDownloadTaskQueue::Instance()->OnTimer();
}

std::wstring OrEmpty(const wchar_t* text)
{
    return text != nullptr ? std::wstring(text) : std::wstring();
}

}  // namespace

bool DAInit()
{
    InitDownloadTransport();
    DAEventCenter& center = DAEventCenter::Instance();
    if (!center.started) {
        // The returned id is kept in the center, because it is what KillTimer is given in
        // DAUninit.
        center.timerId = platform::SetTimer(nullptr, 0, kEngineTickMs, EngineTimerProc);
        center.AddListener(CDownloadTaskQueue::Instance());
        center.started = true;
    }
    return true;
}

bool DAUninit()
{
    DAEventCenter& center = DAEventCenter::Instance();
    if (center.started) {
        platform::KillTimer(nullptr, center.timerId);
        center.RemoveListener(CDownloadTaskQueue::Instance());
        center.started = false;
    }
    // The transport is shut down even when the timer was never started, matching the unconditional
    // InitDownloadTransport in DAInit.
    ShutdownDownloadTransport();
    return true;
}

void DASetDownloadCallbacks(DownloadProgressCallback progress, DownloadCompletionCallback completion)
{
    CDownloadTaskQueue::Instance()->SetEntryCallbacks(progress, completion);
}

void DASetDigestsCallback(DownloadDigestsCallback digests)
{
    CDownloadTaskQueue::Instance()->SetDigestsCallback(digests);
}

bool DAAddDownloadTask(const wchar_t* url, const wchar_t* ipListText, const wchar_t* cdnHost, std::int64_t cdnMinSpeed,
                       const wchar_t* fullPath, const wchar_t* fileHash, std::int64_t fileSize, const char* infoJson,
                       std::uintptr_t userData, std::shared_ptr<const BlockList> blockList)
{
    CDownloadTaskQueue* queue = CDownloadTaskQueue::Instance();
    // The task receives the queue's entry callbacks as they stand when it is added; a null
    // infoJson becomes an empty string like the wide strings.
    queue->AddDownloadTask(OrEmpty(url), OrEmpty(ipListText), OrEmpty(cdnHost), cdnMinSpeed, OrEmpty(fullPath),
                           OrEmpty(fileHash), fileSize, infoJson != nullptr ? std::string(infoJson) : std::string(),
                           userData, queue->EntryProgressCallback(), queue->EntryCompletionCallback(),
                           std::move(blockList));
    return true;
}

bool DACancelDownloadFile(const wchar_t* url, const wchar_t* fullPath)
{
    return CDownloadTaskQueue::Instance()->CancelDownloadFile(OrEmpty(url), OrEmpty(fullPath));
}
