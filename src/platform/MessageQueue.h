#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/MessageFilter.h"
#include "platform/MessageSource.h"
#include "platform/Timers.h"
#include "platform/WakeupDescriptor.h"
#include "platform/WindowTypes.h"

namespace platform {

class MessageQueue;

// A message handed to another thread's window by SendMessage; the sender waits for the result.
struct SentMessage {
    SentMessage(const MSG& sent, std::shared_ptr<MessageQueue> waitingSender);
    void Complete(LRESULT value);

    MSG message;
    std::shared_ptr<MessageQueue> sender;
    LRESULT result = 0;
    std::atomic<bool> done{false};
};

// One thread's messages: those posted to it from any thread, those sent to it by other threads,
// its quit request, its timers and the extra sources it waits on. Everything except Post, Send
// and Wake belongs to the owner thread.
class MessageQueue {
public:
    // The calling thread's queue, made on first use. When the thread ends, its windows go with
    // it and senders still waiting on it get 0.
    static std::shared_ptr<MessageQueue> ForCurrentThread();
    static std::shared_ptr<MessageQueue> ForThread(ThreadId thread);

    explicit MessageQueue(ThreadId owner);
    MessageQueue(const MessageQueue&) = delete;
    MessageQueue& operator=(const MessageQueue&) = delete;

    ThreadId Owner() const { return owner_; }

    // False once the owner thread has ended.
    bool Post(const MSG& message);
    bool Send(const std::shared_ptr<SentMessage>& message);
    void Wake();

    void PostQuit(int exitCode);
    // Messages sent by other threads are handled first, inside this call. Then come posted
    // messages in order, the quit request, what the sources post when pumped, and finally a
    // due timer. With `wait` it blocks until one of them is there.
    std::optional<MSG> Next(const MessageFilter& filter, bool remove, bool wait);
    // Handles messages other threads send to this one meanwhile, as a sender must, or two
    // threads sending to each other would wait forever.
    LRESULT WaitForReply(const SentMessage& message);
    TimerList& Timers() { return timers_; }
    void AddSource(MessageSource& source);
    void RemoveSource(MessageSource& source);
    // Refuses further messages and releases waiting senders.
    void Close();

private:
    std::optional<MSG> TakePosted(const MessageFilter& filter, bool remove);
    void DeliverSentMessages();
    bool PumpSources();
    void WaitForActivity(std::optional<TimerList::Clock::time_point> deadline, bool withSources);

    const ThreadId owner_;
    WakeupDescriptor wakeup_;
    std::mutex mutex_;
    std::deque<MSG> posted_;
    std::uint64_t postCount_ = 0;
    std::deque<std::shared_ptr<SentMessage>> sent_;
    bool closed_ = false;
    std::optional<int> quitCode_;
    TimerList timers_;
    std::vector<MessageSource*> sources_;
};

// The `time` of a message arising now: the tick count.
std::uint32_t MessageTime();

}  // namespace platform
