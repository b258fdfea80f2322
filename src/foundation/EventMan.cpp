// The event manager: registrations in 256 buckets by name, links in another 256,
// and one queue per thread that registered a queued handler (a fixed ring for
// immediate events and a short list for delayed ones). Everything is guarded by
// the "EventMan" section, which is only ever held for bookkeeping: handlers,
// link targets and overflow reports are collected under it and called after it
// is released, so a handler may signal, register or link, and may block on
// another thread that does. Queue entries are fixed-size and point to their
// registration, which a shared pointer keeps alive while it is being called.
// Relies on MyServis (the section, the log, thread ids) and platform/Clock.
#include "foundation/EventMan.h"

#include "foundation/MyServis.h"
#include "platform/Clock.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <exception>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace dm {
namespace {

constexpr std::size_t kBuckets = 256;
constexpr std::size_t kRingSlots = kEventRingCapacity + 1; // one slot stays free: read == write means empty

// A name copied by value into fixed storage, cut to kEventNameMax characters.
class TEventText {
public:
    TEventText() = default;
    explicit TEventText(std::string_view text) : size_(std::min(text.size(), kEventNameMax)) {
        std::copy_n(text.data(), size_, chars_.data());
    }
    std::string_view View() const { return {chars_.data(), size_}; }
    // Matching is in upper case; names are program identifiers, so only ASCII letters change.
    void ToUpper() {
        for (std::size_t i = 0; i < size_; ++i) {
            if (chars_[i] >= 'a' && chars_[i] <= 'z') chars_[i] = static_cast<char>(chars_[i] - 'a' + 'A');
        }
    }
    void Truncate(std::size_t size) { size_ = std::min(size, size_); }

private:
    std::array<char, kEventNameMax> chars_{};
    std::size_t size_ = 0;
};

// The upper-case form under which a name is registered or linked.
TEventText MatchName(std::string_view name) {
    TEventText text(name);
    text.ToUpper();
    return text;
}

// The name's length plus the codes of its characters, modulo 256.
std::size_t BucketOf(std::string_view upperName) {
    std::size_t sum = upperName.size();
    for (const char c : upperName) sum += static_cast<unsigned char>(c);
    return sum % kBuckets;
}

std::string HandlerText(const void* key) {
    std::array<char, 9> digits{};
    std::snprintf(digits.data(), digits.size(), "%08X",
                  static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(key) & 0xFFFFFFFFu));
    return digits.data();
}

struct TThreadQueue;

struct TRegistration {
    TEventText name; // upper case
    const void* key = nullptr;
    EventHandler handler;
    EventDelivery delivery = edQueued;
    std::uint32_t threadId = 0;
    TThreadQueue* queue = nullptr; // the registering thread's queue; nullptr for edDirect
    std::atomic<bool> alive{true}; // cleared by EventUnsubscribe/EventReset: no call starts afterwards
};
using TRegistrationPtr = std::shared_ptr<TRegistration>;

// One waiting event. Its registration is always also in a bucket (unsubscribing
// purges the queues), so the queue never holds the last reference.
struct TQueuedEvent {
    TEventText name; // as signalled
    TRegistrationPtr registration;
    std::int32_t tag = 0;
    std::int64_t due = 0; // delayed list only
};

struct TThreadQueue {
    std::uint32_t threadId = 0;
    std::array<TQueuedEvent, kRingSlots> ring;
    std::size_t read = 0;
    std::size_t write = 0;
    std::array<TQueuedEvent, kEventDelayedCapacity> delayed;
    std::size_t delayedCount = 0;
};

std::size_t NextSlot(std::size_t slot) {
    return (slot + 1) % kRingSlots;
}

struct TLink {
    TEventText source; // upper case
    TEventText target; // upper case
    std::int32_t tag = -1;
};

struct TEventState {
    TMyCriticalSection section{"EventMan"};
    std::array<std::vector<TRegistrationPtr>, kBuckets> registrations; // newest last
    std::array<std::vector<TLink>, kBuckets> links;                    // newest last
    std::unordered_map<std::uint32_t, std::unique_ptr<TThreadQueue>> queues;
    bool linkDepthLogged = false; // once per set of links: a cycle would log on every signal
};

// The state is built on first use and never destroyed: objects that end during
// program exit still unsubscribe, and must find it intact.
TEventState& State() {
    alignas(TEventState) static std::byte storage[sizeof(TEventState)];
    static TEventState* const state = std::construct_at(reinterpret_cast<TEventState*>(storage));
    return *state;
}

// How one signal travels: immediate or delayed, and how many links deep.
struct TSignalContext {
    bool delayed = false;
    std::int64_t due = 0;
    int linkDepth = 0;
};

// A queue overflow found under the lock, reported after it is released.
struct TOverflowNotice {
    std::string text;
    std::uint32_t threadId = 0;
    bool signal = false;
};

// Thread ids whose overflow event this thread is signalling right now. Storing
// that event may overflow the same queue again; that overflow is only logged, so
// the report cannot recurse.
thread_local std::vector<std::uint32_t> tReportingOverflow;

bool ReportingOverflowOf(std::uint32_t threadId) {
    return std::find(tReportingOverflow.begin(), tReportingOverflow.end(), threadId) !=
           tReportingOverflow.end();
}

class TOverflowReportScope {
public:
    explicit TOverflowReportScope(std::uint32_t threadId) { tReportingOverflow.push_back(threadId); }
    ~TOverflowReportScope() { tReportingOverflow.pop_back(); }
    TOverflowReportScope(const TOverflowReportScope&) = delete;
    TOverflowReportScope& operator=(const TOverflowReportScope&) = delete;
};

TOverflowNotice MakeNotice(std::string_view what, const TEventText& name, const TRegistration& registration,
                           const TThreadQueue& queue) {
    std::string text = "EventMan: thread ";
    text.append(what).append(" overflow, event: ").append(name.View());
    text.append(", handler: ").append(HandlerText(registration.key));
    return {std::move(text), queue.threadId, !ReportingOverflowOf(queue.threadId)};
}

// Under the lock: puts an event into the registering thread's queue.
void StoreQueued(const TRegistrationPtr& registration, const TEventText& name, std::int32_t tag,
                 const TSignalContext& context, std::vector<TOverflowNotice>& notices) {
    TThreadQueue& queue = *registration->queue;
    if (!context.delayed) {
        queue.ring[queue.write] = TQueuedEvent{name, registration, tag, 0};
        queue.write = NextSlot(queue.write);
        if (queue.write == queue.read) { // full: the oldest waiting event is lost
            queue.ring[queue.read] = TQueuedEvent{};
            queue.read = NextSlot(queue.read);
            notices.push_back(MakeNotice("queue", name, *registration, queue));
        }
        return;
    }
    if (queue.delayedCount >= kEventDelayedCapacity - 1) { // warned from 15 waiting, dropped at 16
        notices.push_back(MakeNotice("delayed queue", name, *registration, queue));
    }
    if (queue.delayedCount < kEventDelayedCapacity) {
        queue.delayed[queue.delayedCount++] = TQueuedEvent{name, registration, tag, context.due};
    }
}

void SignalWalk(std::string_view name, std::int32_t tag, const TSignalContext& context);

// After the lock is released: logs each overflow and signals the overflow event.
void ReportOverflows(const std::vector<TOverflowNotice>& notices) {
    for (const TOverflowNotice& notice : notices) {
        LogWrite(notice.text);
        if (!notice.signal) continue;
        const TOverflowReportScope scope(notice.threadId);
        SignalWalk(kEventQueueOverflow, static_cast<std::int32_t>(notice.threadId), TSignalContext{});
    }
}

// The direct handlers found at one level, kept alive until they have been called.
class TDirectBatch {
public:
    void Add(TRegistrationPtr registration) {
        if (count_ < inline_.size()) {
            inline_[count_] = std::move(registration);
        } else {
            more_.push_back(std::move(registration));
        }
        ++count_;
    }
    void CallAll(std::string_view name, std::int32_t tag) const {
        for (std::size_t i = 0; i < count_; ++i) {
            const TRegistration& registration = i < inline_.size() ? *inline_[i] : *more_[i - inline_.size()];
            if (registration.alive.load(std::memory_order_acquire)) registration.handler(name, tag);
        }
    }

private:
    std::array<TRegistrationPtr, 8> inline_;
    std::vector<TRegistrationPtr> more_;
    std::size_t count_ = 0;
};

// Step one of a level: queue or call the registrations of exactly this name.
void DeliverLevel(const TEventText& full, std::string_view level, std::int32_t tag,
                  const TSignalContext& context, std::uint32_t self) {
    TDirectBatch direct;
    std::vector<TOverflowNotice> notices;
    {
        TEventState& state = State();
        const TSectionLock lock(state.section);
        const auto& bucket = state.registrations[BucketOf(level)];
        for (auto it = bucket.rbegin(); it != bucket.rend(); ++it) {
            const TRegistrationPtr& registration = *it;
            if (registration->name.View() != level) continue;
            const bool queued =
                registration->delivery == edQueued ||
                (registration->delivery == edDirectIfSameThread && registration->threadId != self);
            if (queued) {
                StoreQueued(registration, full, tag, context, notices);
            } else {
                direct.Add(registration);
            }
        }
    }
    ReportOverflows(notices);
    direct.CallAll(full.View(), tag);
}

// Step two of a level: signal the targets of the links from this name.
void FollowLinks(std::string_view level, std::int32_t tag, const TSignalContext& context) {
    std::vector<std::pair<TEventText, std::int32_t>> targets;
    bool logDepth = false;
    {
        TEventState& state = State();
        const TSectionLock lock(state.section);
        const auto& bucket = state.links[BucketOf(level)];
        for (auto it = bucket.rbegin(); it != bucket.rend(); ++it) {
            if (it->source.View() == level) targets.emplace_back(it->target, it->tag == -1 ? tag : it->tag);
        }
        if (!targets.empty() && context.linkDepth >= kEventLinkDepthMax) {
            logDepth = !state.linkDepthLogged;
            state.linkDepthLogged = true;
            targets.clear();
        }
    }
    if (logDepth) {
        LogWrite("EventMan: links nested more than " + std::to_string(kEventLinkDepthMax) +
                 " deep, not followed from: " + std::string(level));
    }
    const TSignalContext inner{context.delayed, context.due, context.linkDepth + 1};
    for (const auto& [target, targetTag] : targets) SignalWalk(target.View(), targetTag, inner);
}

// Walks the levels of a name from the full name to its root.
void SignalWalk(std::string_view name, std::int32_t tag, const TSignalContext& context) {
    const TEventText full(name);
    TEventText level = full;
    level.ToUpper();
    const std::uint32_t self = CurrentThreadId();
    for (;;) {
        DeliverLevel(full, level.View(), tag, context, self);
        FollowLinks(level.View(), tag, context);
        const std::size_t cut = level.View().rfind('\\');
        if (cut == std::string_view::npos) break;
        level.Truncate(cut);
    }
}

std::int64_t DueAfter(std::int64_t delayMs) {
    const std::int64_t now = ClockNowMs();
    if (delayMs > 0 && now > std::numeric_limits<std::int64_t>::max() - delayMs) {
        return std::numeric_limits<std::int64_t>::max();
    }
    return now + delayMs;
}

// Under the lock: removes the queued events whose registration matches.
template <class Pred>
void PurgeQueue(TThreadQueue& queue, Pred matches) {
    std::size_t out = queue.read;
    for (std::size_t i = queue.read; i != queue.write; i = NextSlot(i)) {
        if (matches(*queue.ring[i].registration)) continue;
        if (out != i) queue.ring[out] = std::move(queue.ring[i]);
        out = NextSlot(out);
    }
    for (std::size_t i = out; i != queue.write; i = NextSlot(i)) queue.ring[i] = TQueuedEvent{};
    queue.write = out;

    const auto begin = queue.delayed.begin();
    const auto end = begin + static_cast<std::ptrdiff_t>(queue.delayedCount);
    const auto kept =
        std::stable_partition(begin, end, [&](const TQueuedEvent& e) { return !matches(*e.registration); });
    for (auto it = kept; it != end; ++it) *it = TQueuedEvent{};
    queue.delayedCount = static_cast<std::size_t>(kept - begin);
}

// Under the lock: moves the earliest due delayed entry (due before now) into taken.
bool TakeDueDelayed(TThreadQueue& queue, std::int64_t now, TQueuedEvent& taken) {
    std::size_t best = queue.delayedCount;
    for (std::size_t i = 0; i < queue.delayedCount; ++i) {
        if (queue.delayed[i].due < now &&
            (best == queue.delayedCount || queue.delayed[i].due < queue.delayed[best].due)) {
            best = i;
        }
    }
    if (best == queue.delayedCount) return false;
    taken = std::move(queue.delayed[best]);
    std::move(queue.delayed.begin() + static_cast<std::ptrdiff_t>(best) + 1,
              queue.delayed.begin() + static_cast<std::ptrdiff_t>(queue.delayedCount),
              queue.delayed.begin() + static_cast<std::ptrdiff_t>(best));
    queue.delayed[--queue.delayedCount] = TQueuedEvent{};
    return true;
}

} // namespace

void EventSubscribe(std::string_view name, const void* key, EventHandler handler, EventDelivery delivery) {
    if (!handler) return;
    if (!name.empty() && name.back() == '\\') name.remove_suffix(1);
    // Built before the lock and, when refused, destroyed after it: the handler's
    // captures never run their destructors inside the section.
    auto registration = std::make_shared<TRegistration>();
    registration->name = MatchName(name);
    registration->key = key;
    registration->handler = std::move(handler);
    registration->delivery = delivery;
    registration->threadId = CurrentThreadId();

    TEventState& state = State();
    const TSectionLock lock(state.section);
    auto& bucket = state.registrations[BucketOf(registration->name.View())];
    for (const TRegistrationPtr& existing : bucket) {
        if (existing->key == key && existing->name.View() == registration->name.View()) return;
    }
    if (delivery != edDirect) {
        auto& queue = state.queues[registration->threadId];
        if (!queue) {
            queue = std::make_unique<TThreadQueue>();
            queue->threadId = registration->threadId;
        }
        registration->queue = queue.get();
    }
    bucket.push_back(std::move(registration));
}

void EventSubscribe(std::string_view name, void (*handler)(std::string_view, std::int32_t),
                    EventDelivery delivery) {
    if (handler == nullptr) return;
    EventSubscribe(name, reinterpret_cast<const void*>(handler), EventHandler(handler), delivery);
}

void EventUnsubscribe(const void* key) {
    std::vector<TRegistrationPtr> removed; // released after the lock
    TEventState& state = State();
    const TSectionLock lock(state.section);
    for (auto& bucket : state.registrations) {
        const auto kept = std::stable_partition(bucket.begin(), bucket.end(),
                                                [key](const TRegistrationPtr& r) { return r->key != key; });
        for (auto it = kept; it != bucket.end(); ++it) {
            (*it)->alive.store(false, std::memory_order_release);
            removed.push_back(std::move(*it));
        }
        bucket.erase(kept, bucket.end());
    }
    if (removed.empty()) return;
    for (auto& [threadId, queue] : state.queues) {
        PurgeQueue(*queue, [key](const TRegistration& r) { return r.key == key; });
    }
}

void EventSignal(std::string_view name, std::int32_t tag) {
    SignalWalk(name, tag, TSignalContext{});
}

void EventSignalDelayed(std::string_view name, std::int64_t delayMs, std::int32_t tag) {
    SignalWalk(name, tag, TSignalContext{true, DueAfter(delayMs), 0});
}

void EventProcessQueue() {
    std::array<TQueuedEvent, kEventProcessBatch> taken; // released after the lock
    std::size_t count = 0;
    {
        TEventState& state = State();
        const TSectionLock lock(state.section);
        const auto found = state.queues.find(CurrentThreadId());
        if (found == state.queues.end()) return;
        TThreadQueue& queue = *found->second;
        while (count < taken.size() && queue.read != queue.write) {
            taken[count++] = std::move(queue.ring[queue.read]);
            queue.read = NextSlot(queue.read);
        }
        if (count < taken.size() && queue.delayedCount > 0) {
            const std::int64_t now = ClockNowMs();
            while (count < taken.size() && TakeDueDelayed(queue, now, taken[count])) ++count;
        }
    }
    // Every taken event runs even when one throws: taken events are no longer in
    // the queue, so stopping would lose them. The first exception goes on to the caller.
    std::exception_ptr first;
    for (std::size_t i = 0; i < count; ++i) {
        const TRegistration& registration = *taken[i].registration;
        if (!registration.alive.load(std::memory_order_acquire)) continue;
        try {
            registration.handler(taken[i].name.View(), taken[i].tag);
        } catch (...) {
            if (!first) {
                first = std::current_exception();
                continue;
            }
            std::string text = "EventMan: a second handler failed in one pass, event: ";
            text.append(taken[i].name.View());
            try {
                throw;
            } catch (const std::exception& e) {
                text.append(": ").append(e.what());
            } catch (...) {
            }
            LogWrite(text);
        }
    }
    if (first) std::rethrow_exception(first);
}

void EventLink(std::string_view source, std::string_view target, std::int32_t tag) {
    if (!source.empty() && source.back() == '\\') source.remove_suffix(1);
    TLink link{MatchName(source), MatchName(target), tag};
    TEventState& state = State();
    const TSectionLock lock(state.section);
    state.links[BucketOf(link.source.View())].push_back(std::move(link));
    state.linkDepthLogged = false;
}

void EventUnlink(std::string_view source, std::string_view target) {
    if (!source.empty() && source.back() == '\\') source.remove_suffix(1);
    const TEventText upperSource = MatchName(source);
    const TEventText upperTarget = MatchName(target);
    TEventState& state = State();
    const TSectionLock lock(state.section);
    std::erase_if(state.links[BucketOf(upperSource.View())], [&](const TLink& link) {
        return link.source.View() == upperSource.View() && link.target.View() == upperTarget.View();
    });
    state.linkDepthLogged = false;
}

void EventReset() {
    // Moved out under the lock, released after it.
    std::array<std::vector<TRegistrationPtr>, kBuckets> registrations;
    std::unordered_map<std::uint32_t, std::unique_ptr<TThreadQueue>> queues;
    TEventState& state = State();
    const TSectionLock lock(state.section);
    for (std::size_t i = 0; i < kBuckets; ++i) {
        for (const TRegistrationPtr& registration : state.registrations[i]) {
            registration->alive.store(false, std::memory_order_release);
        }
        registrations[i].swap(state.registrations[i]);
        state.links[i].clear();
    }
    queues.swap(state.queues);
    state.linkDepthLogged = false;
}

bool EventManHeldByMe() {
    return State().section.HeldByMe();
}

} // namespace dm
