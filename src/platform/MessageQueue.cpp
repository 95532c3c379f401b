/*
 * Runs each thread's message queue: posted messages, messages sent by other threads, a quit
 * request, timers and registered sources, which Next merges into one ordered stream. A
 * process-wide directory maps thread ids to queues so that other threads can post or send. A
 * thread-local holder closes the queue and removes the thread's windows when the thread ends.
 * Other threads reach a blocked owner through a wake-up descriptor that poll watches together with
 * the sources, and the owner drains it before each round of checks.
 */
#include "platform/MessageQueue.h"

#include <poll.h>

#include <algorithm>
#include <climits>
#include <unordered_map>

#include "platform/CurrentThread.h"
#include "platform/Messages.h"
#include "platform/TickCount.h"
#include "platform/WindowTable.h"

namespace platform {

namespace {

class QueueDirectory {
public:
    static QueueDirectory& Instance()
    {
        // The directory is never destroyed, so it stays usable from any thread's exit, whatever
        // the order of destruction.
        static auto* instance = new QueueDirectory;
        return *instance;
    }

    void Add(const std::shared_ptr<MessageQueue>& queue)
    {
        std::lock_guard lock(mutex_);
        queues_[queue->Owner()] = queue;
    }

    void Remove(ThreadId thread)
    {
        std::lock_guard lock(mutex_);
        queues_.erase(thread);
    }

    std::shared_ptr<MessageQueue> Find(ThreadId thread)
    {
        std::lock_guard lock(mutex_);
        const auto found = queues_.find(thread);
        return found == queues_.end() ? nullptr : found->second;
    }

private:
    std::mutex mutex_;
    std::unordered_map<ThreadId, std::shared_ptr<MessageQueue>> queues_;
};

// Ties a queue to its thread: the queue, the thread's windows and its timers end with it.
class ThreadQueueHolder {
public:
    ~ThreadQueueHolder()
    {
        if (!queue) {
            return;
        }
        // The queue leaves the directory first, so no new post or send finds it. Closing it then
        // releases waiting senders with 0 and makes later posts through pointers already held
        // fail.
        QueueDirectory::Instance().Remove(queue->Owner());
        queue->Close();
        WindowTable::Instance().RemoveWindowsOfThread(queue->Owner());
    }

    std::shared_ptr<MessageQueue> queue;
};

thread_local ThreadQueueHolder tQueueHolder;

int PollTimeoutMs(std::optional<TimerList::Clock::time_point> deadline)
{
    if (!deadline) {
        return -1;
    }
    // Rounded up so the wait never ends before the deadline: 2.3 ms left gives 3, and a passed
    // deadline gives 0. With no deadline the result is -1, which poll treats as waiting without
    // limit.
    const auto remaining =
        std::chrono::ceil<std::chrono::milliseconds>(*deadline - TimerList::Clock::now()).count();
    return static_cast<int>(std::clamp<decltype(remaining)>(remaining, 0, INT_MAX));
}

}  // namespace

std::uint32_t MessageTime()
{
    return GetTickCount();
}

SentMessage::SentMessage(const MSG& sent, std::shared_ptr<MessageQueue> waitingSender)
    : message(sent), sender(std::move(waitingSender))
{
}

void SentMessage::Complete(LRESULT value)
{
    result = value;
    // The release store pairs with the acquire load in WaitForReply, so the sender sees result
    // once it sees done; the wake ends the sender's poll.
    done.store(true, std::memory_order_release);
    sender->Wake();
}

std::shared_ptr<MessageQueue> MessageQueue::ForCurrentThread()
{
    if (!tQueueHolder.queue) {
        tQueueHolder.queue = std::make_shared<MessageQueue>(GetCurrentThreadId());
        QueueDirectory::Instance().Add(tQueueHolder.queue);
    }
    return tQueueHolder.queue;
}

std::shared_ptr<MessageQueue> MessageQueue::ForThread(ThreadId thread)
{
    return QueueDirectory::Instance().Find(thread);
}

MessageQueue::MessageQueue(ThreadId owner) : owner_(owner)
{
}

bool MessageQueue::Post(const MSG& message)
{
    {
        std::lock_guard lock(mutex_);
        if (closed_) {
            return false;
        }
        posted_.push_back(message);
        // Counts every post from any thread, so PumpSources can tell whether a pump added
        // anything.
        ++postCount_;
    }
    wakeup_.Signal();
    return true;
}

bool MessageQueue::Send(const std::shared_ptr<SentMessage>& message)
{
    {
        std::lock_guard lock(mutex_);
        if (closed_) {
            return false;
        }
        sent_.push_back(message);
    }
    wakeup_.Signal();
    return true;
}

void MessageQueue::Wake()
{
    wakeup_.Signal();
}

void MessageQueue::PostQuit(int exitCode)
{
    std::lock_guard lock(mutex_);
    // There is no wake-up here, because only the owner thread calls this, and it checks the quit
    // code on its next pass through Next.
    quitCode_ = exitCode;
}

std::optional<MSG> MessageQueue::Next(const MessageFilter& filter, bool remove, bool wait)
{
    for (;;) {
        // Draining before the checks means a signal that arrives after them stays pending and ends
        // the next poll at once, so no message is missed.
        wakeup_.Drain();
        DeliverSentMessages();
        if (auto posted = TakePosted(filter, remove)) {
            return posted;
        }
        if (PumpSources()) {
            // A source posted something, so posted messages are checked again before any timer.
            continue;
        }
        if (auto timer = timers_.TakeDue(filter, TimerList::Clock::now(), remove)) {
            return timer;
        }
        if (!wait) {
            return std::nullopt;
        }
        WaitForActivity(timers_.NextDue(filter), true);
    }
}

std::optional<MSG> MessageQueue::TakePosted(const MessageFilter& filter, bool remove)
{
    std::lock_guard lock(mutex_);
    // Takes the first message the filter accepts, not necessarily the oldest; the skipped messages
    // keep their order.
    const auto found = std::find_if(posted_.begin(), posted_.end(),
                                    [&](const MSG& message) { return filter.Accepts(message.hwnd, message.message); });
    if (found != posted_.end()) {
        const MSG message = *found;
        if (remove) {
            posted_.erase(found);
        }
        return message;
    }
    // The quit check uses only the message range, not the filter window, and is reached only when
    // no accepted posted message is left. Without remove, the quit stays pending.
    if (quitCode_ && filter.AcceptsMessage(WM_QUIT)) {
        const MSG quit{nullptr, WM_QUIT, static_cast<WPARAM>(*quitCode_), 0, MessageTime()};
        if (remove) {
            quitCode_.reset();
        }
        return quit;
    }
    return std::nullopt;
}

void MessageQueue::DeliverSentMessages()
{
    for (;;) {
        std::shared_ptr<SentMessage> next;
        {
            std::lock_guard lock(mutex_);
            if (sent_.empty()) {
                return;
            }
            // Messages are taken one at a time, and the procedure is called outside the lock, so
            // other threads may post or send to this queue while it runs.
            next = std::move(sent_.front());
            sent_.pop_front();
        }
        const MSG& message = next->message;
        const WNDPROC procedure = WindowTable::Instance().Procedure(message.hwnd);
        if (procedure == nullptr) {
            next->Complete(0);
            continue;
        }
        try {
            next->Complete(procedure(message.hwnd, message.message, message.wParam, message.lParam));
        } catch (...) {
            // The sender must not wait forever for a procedure that left by an exception.
            next->Complete(0);
            throw;
        }
    }
}

bool MessageQueue::PumpSources()
{
    std::uint64_t countBefore = 0;
    {
        std::lock_guard lock(mutex_);
        countBefore = postCount_;
    }
    // A copy, because Pump may add or remove sources; a source that an earlier Pump in this round
    // removed is skipped.
    const std::vector<MessageSource*> sources = sources_;
    for (MessageSource* source : sources) {
        if (std::find(sources_.begin(), sources_.end(), source) != sources_.end()) {
            source->Pump();
        }
    }
    std::lock_guard lock(mutex_);
    return postCount_ != countBefore;
}

LRESULT MessageQueue::WaitForReply(const SentMessage& message)
{
    for (;;) {
        wakeup_.Drain();
        DeliverSentMessages();
        if (message.done.load(std::memory_order_acquire)) {
            return message.result;
        }
        // Waits only on the wake-up descriptor with no deadline, so sources are not pumped and
        // timers do not fire while a reply is awaited.
        WaitForActivity(std::nullopt, false);
    }
}

void MessageQueue::WaitForActivity(std::optional<TimerList::Clock::time_point> deadline, bool withSources)
{
    std::vector<pollfd> descriptors{{wakeup_.Descriptor(), POLLIN, 0}};
    if (withSources) {
        for (const MessageSource* source : sources_) {
            descriptors.push_back({source->WaitHandle(), POLLIN, 0});
        }
    }
    // An interruption or a failure only sends the caller round its loop once more.
    ::poll(descriptors.data(), descriptors.size(), PollTimeoutMs(deadline));
}

void MessageQueue::AddSource(MessageSource& source)
{
    if (std::find(sources_.begin(), sources_.end(), &source) == sources_.end()) {
        sources_.push_back(&source);
    }
}

void MessageQueue::RemoveSource(MessageSource& source)
{
    std::erase(sources_, &source);
}

void MessageQueue::Close()
{
    std::deque<std::shared_ptr<SentMessage>> abandoned;
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        posted_.clear();
        // Completed outside the lock, since each Complete wakes another thread's queue.
        abandoned.swap(sent_);
    }
    for (const auto& message : abandoned) {
        message->Complete(0);
    }
}

}  // namespace platform
