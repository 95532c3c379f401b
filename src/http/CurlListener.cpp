/*
 * Wraps each notification in a main-thread task that carries a reference to the request and its
 * arguments, and posts it from any thread. On the main thread, Deliver asks the request for its
 * listener and calls the listener's slot only if the listener still exists. A listener destroyed
 * before delivery therefore misses its queued notices.
 */
#include "http/CurlListener.h"

#include "http/CurlBase.h"
#include "thread/MainThreadDispatcher.h"
#include "thread/MainThreadTask.h"

namespace {

using RequestRef = CRefPtr<CCurlBase>;
using SignedTask = MainThreadTask2<RequestRef, const RequestRef&, std::int32_t, std::int32_t>;
using UnsignedTask = MainThreadTask2<RequestRef, const RequestRef&, std::uint32_t, std::uint32_t>;
using HeaderTask =
    MainThreadTask3<RequestRef, const RequestRef&, std::int32_t, std::int32_t, ProtoValue, const ProtoValue&>;

// Calls the listener's slot when the request still has a listener.
template <auto Slot, typename... Values>
void Deliver(const RequestRef& request, Values... values)
{
    // Listener() returns null once the listener's lifetime flag is false; the notice is then
    // dropped.
    CurlListener* listener = request ? request->Listener() : nullptr;
    if (listener != nullptr) {
        (listener->*Slot)(request, values...);
    }
}

void Post(MainThreadTaskBase* task)
{
    // The task is handed over under a reference pointer and runs on the main thread through
    // RunTask.
    PostToMainThread(RunTask, CRefPtr<MainThreadTaskBase>(task));
}

}  // namespace

// Requests take a share of this flag at construction; the destructor sets it false.
CurlListener::CurlListener() : alive_(std::make_shared<bool>(true)) {}

CurlListener::~CurlListener()
{
    *alive_ = false;
}

void PostCurlDone(const CRefPtr<CCurlBase>& request, std::int32_t curlCode)
{
    // The task holds a reference to the request, so the request lives at least until delivery.
    Post(new SignedTask(Deliver<&CurlListener::OnCurlDone, std::int32_t>, request, curlCode));
}

void PostCurlRecvProgress(const CRefPtr<CCurlBase>& request, std::uint32_t bytes)
{
    Post(new UnsignedTask(Deliver<&CurlListener::OnCurlRecvProgress, std::uint32_t>, request, bytes));
}

void PostCurlSendProgress(const CRefPtr<CCurlBase>& request, std::uint32_t bytes)
{
    Post(new UnsignedTask(Deliver<&CurlListener::OnCurlSendProgress, std::uint32_t>, request, bytes));
}

void PostCurlHeader(const CRefPtr<CCurlBase>& request, std::int32_t httpCode, const ProtoValue& headers)
{
    Post(new HeaderTask(Deliver<&CurlListener::OnCurlHeader, std::int32_t, const ProtoValue&>, request, httpCode, headers));
}

void PostCurlCancelled(const CRefPtr<CCurlBase>& request)
{
    // 0 fills the unused argument slot.
    Post(new SignedTask(Deliver<&CurlListener::OnCurlCancelled, std::int32_t>, request, 0));
}

void PostCurlStarted(const CRefPtr<CCurlBase>& request)
{
    Post(new SignedTask(Deliver<&CurlListener::OnCurlStarted, std::int32_t>, request, 0));
}
