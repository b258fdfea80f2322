// The event manager: the program's message bus. Parts signal named events
// ("UI\LOGIN\LOGINBTN\CLICK", "Engine\Cmd\Exit") with a 32-bit tag; handlers
// registered for a name receive every event at or below it, either at once on
// the signalling thread or queued to the registering thread, which runs them in
// EventProcessQueue. Links forward events to other names. No handler ever runs
// while the "EventMan" section is held. Relies on MyServis and platform/Clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace dm {

// A handler receives the full event name as signalled and the tag.
using EventHandler = std::function<void(std::string_view name, std::int32_t tag)>;

// How a registration is delivered.
enum EventDelivery : std::uint8_t {
    edQueued = 0,             // always queued to the registering thread
    edDirect = 1,             // called at once on the signalling thread
    edDirectIfSameThread = 2, // at once from the registering thread, queued from others
};

// The longest event name; longer names are cut.
inline constexpr std::size_t kEventNameMax = 127;
// Signalled with the queue's thread id as tag when a thread's queue overflows.
inline constexpr std::string_view kEventQueueOverflow = "Error\\EventMan\\QueueOverflow";
// Events a thread's immediate ring holds, and the size of its delayed list.
inline constexpr std::size_t kEventRingCapacity = 63;
inline constexpr std::size_t kEventDelayedCapacity = 16;
// Queued events run by one EventProcessQueue call at most.
inline constexpr std::size_t kEventProcessBatch = 20;
// Links followed one inside another at most; a deeper link (a cycle) is not followed.
inline constexpr int kEventLinkDepthMax = 8;

// Registers handler for name and everything below it. key identifies the handler
// (a registration with the same name and key exists already: nothing happens); it
// is also what EventUnsubscribe removes and what the overflow message prints.
void EventSubscribe(std::string_view name, const void* key, EventHandler handler, EventDelivery delivery);
// The same for a plain function, which is its own key.
void EventSubscribe(std::string_view name, void (*handler)(std::string_view, std::int32_t),
                    EventDelivery delivery);
// Removes every registration with this key, and its queued events (objects that
// end before the program does call it from their destructor). No call of the key's
// handlers starts after it returns; a direct call already running on another
// thread is not waited for.
void EventUnsubscribe(const void* key);
// Delivers an event now.
void EventSignal(std::string_view name, std::int32_t tag);
// Delivers an event; queued deliveries wait until delayMs have passed (direct ones run at once).
void EventSignalDelayed(std::string_view name, std::int64_t delayMs, std::int32_t tag);
// Runs up to 20 queued events of the calling thread: the immediate ones oldest
// first, then delayed ones past due, earliest due first. When a handler throws,
// the rest of the pass still runs and the first exception then reaches the caller.
void EventProcessQueue();
// From now on, events reaching source are signalled to target too (tag -1: the signalled tag).
void EventLink(std::string_view source, std::string_view target, std::int32_t tag);
// Removes all links from source to target.
void EventUnlink(std::string_view source, std::string_view target);
// Forgets every registration, link and queue (tests and shutdown).
void EventReset();
// Whether the calling thread holds the "EventMan" section (never true inside a handler).
bool EventManHeldByMe();

} // namespace dm
