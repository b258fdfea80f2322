// The network thread and the process-wide connection layer; see networking2.h.
// Each pass: the receive phase, its events, the send phase, its events,
// housekeeping and its events; the core runs under "Netwrk2", the events are
// signalled after it is released. Between passes the thread waits on the
// socket for at most one pass, never holding a lock. Each start makes a thread
// with its own stop request; a thread stopped from one of its own event
// handlers cannot be joined there, so the next thread (or the program's end)
// joins it before anything else, and only one thread ever runs the passes.
#include "net/networking2.h"

#include "foundation/EventMan.h"
#include "foundation/Handles.h"
#include "foundation/MyServis.h"
#include "net/NetAddress.h"
#include "net/UDPSocket2.h"
#include "platform/Clock.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

namespace dm {
namespace {

// The program's log behind the core's log seam.
class TLayerLog final : public INetLog {
public:
    void Write(std::string_view text) override { LogWrite(text); }
    void Debug(std::string_view text, int group) override { LogDebug(text, group); }
    bool DebugWanted(int) const override { return true; }
};

// The layer's process-wide state.
struct TLayer {
    TMyCriticalSection lock{"Netwrk2"};
    TMyCriticalSection threadLock{"Netwrk2Thr"};
    TLayerLog log;
    TNetCore core{log, SecureRandom32, ClockNowMs()};
    TNetMessages messages;
    THandleTable<TConnection> connections;

    std::mutex control; // NetStart and NetStop
    std::mutex running; // held by a network thread for its whole life, unwatched
    int refCount = 0;
    std::thread thread;                      // the latest network thread
    std::shared_ptr<std::atomic<bool>> stop; // its stop request
    std::atomic<std::uint16_t> localPort{0};
    // Wakes the thread between passes when a message is due at once.
    TSocketFd wake{::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)};

    void Wake() {
        const std::uint64_t one = 1;
        // A failed write means the counter is full: the thread is woken already.
        if (wake.Valid() && ::write(wake.Get(), &one, sizeof one) < 0) return;
    }

    ~TLayer() {
        if (stop) stop->store(true);
        Wake();
        if (thread.joinable()) thread.join();
    }
};

TLayer& Layer() {
    static TLayer layer;
    return layer;
}

// Set on the network threads, whose NetStop cannot wait for themselves.
thread_local bool tNetworkThread = false;

struct TSignal {
    std::string name;
    std::int32_t tag = 0;
};

// Under "Netwrk2": turns the core's events into signals. Messages wait in their
// connection's queue; one signal per phase announces a connection's new messages.
void Collect(TLayer& L, std::vector<TNetEvent>& events, std::vector<TSignal>& signals,
             std::vector<std::int32_t>& destroyed) {
    for (TNetEvent& event : events) {
        switch (event.kind) {
        case TNetEventKind::Destroyed:
            destroyed.push_back(event.tag);
            break;
        case TNetEventKind::UserMsg: {
            L.messages.Add(std::move(event.message));
            TSignal signal{NetEventName(event), event.tag};
            const bool announced = std::any_of(signals.begin(), signals.end(), [&](const TSignal& s) {
                return s.tag == signal.tag && s.name == signal.name;
            });
            if (!announced) signals.push_back(std::move(signal));
            break;
        }
        case TNetEventKind::Error:
            signals.push_back({NetEventName(event), 0});
            break;
        default:
            signals.push_back({NetEventName(event), event.tag});
            break;
        }
    }
    events.clear();
}

// Outside the lock: signals in the order collected, then forgets freed connections.
void Deliver(TLayer& L, std::vector<TSignal>& signals, std::vector<std::int32_t>& destroyed) {
    for (const TSignal& signal : signals) EventSignal(signal.name, signal.tag);
    if (!destroyed.empty()) {
        const TSectionLock lock(L.lock);
        for (const std::int32_t tag : destroyed) L.messages.Forget(tag);
    }
    for (const std::int32_t tag : destroyed) L.connections.Take(tag);
    signals.clear();
    destroyed.clear();
}

std::unique_ptr<UDPSocket2> OpenThreadSocket(std::uint16_t port, std::uint32_t bindAddress) {
    auto socket = std::make_unique<UDPSocket2>();
    try {
        socket->Create(port, bindAddress, true);
        return socket;
    } catch (const std::exception& error) {
        // Port 0 takes any free port already, and ports near the top have no +100.
        if (port == 0 || port > 65535 - 100) throw;
        LogWrite("NET: cannot use port " + std::to_string(port) + " (" + error.what() + "), trying " +
                 std::to_string(port + 100));
    }
    socket = std::make_unique<UDPSocket2>();
    socket->Create(static_cast<std::uint16_t>(port + 100), bindAddress, true);
    return socket;
}

// Waits until the socket has a datagram, a message is due, or one pass has gone by.
void WaitForTraffic(TLayer& L, int fd) {
    pollfd entries[2] = {{fd, POLLIN, 0}, {L.wake.Get(), POLLIN, 0}};
    if (::poll(entries, L.wake.Valid() ? 2 : 1, static_cast<int>(kNetPassMs)) > 0 &&
        (entries[1].revents & POLLIN)) {
        std::uint64_t count = 0;
        if (::read(L.wake.Get(), &count, sizeof count) < 0) return; // drained by an earlier read
    }
}

void RunPasses(TLayer& L, UDPSocket2& socket, const std::atomic<bool>& stop) {
    std::vector<TNetEvent> events;
    std::vector<TSignal> signals;
    std::vector<std::int32_t> destroyed;
    std::uint64_t passes = 0;
    while (!stop.load()) {
        try {
            if ((passes++ & 15) == 0) ThreadPing();
            {
                const TSectionLock lock(L.lock);
                L.core.StartPass(ClockNowMs());
                L.core.ReceivePhase(events);
                Collect(L, events, signals, destroyed);
            }
            Deliver(L, signals, destroyed);
            {
                const TSectionLock lock(L.lock);
                L.core.SendPhase(events);
                Collect(L, events, signals, destroyed);
            }
            Deliver(L, signals, destroyed);
            {
                const TSectionLock lock(L.lock);
                L.core.Housekeeping(events);
                L.messages.Prune(L.core.PassCounter());
                Collect(L, events, signals, destroyed);
            }
            Deliver(L, signals, destroyed);
        } catch (const std::exception& error) {
            LogWrite(std::string("NET: error in NET thread - ") + error.what());
            events.clear();
            signals.clear();
            destroyed.clear();
        }
        WaitForTraffic(L, socket.Handle());
    }
}

// previous: a thread that was stopped from its own event handler and may still be ending.
void NetThreadMain(std::uint16_t port, std::uint32_t bindAddress, std::thread previous,
                   std::shared_ptr<std::atomic<bool>> stop) {
    tNetworkThread = true;
    if (previous.joinable()) previous.join();
    TLayer& L = Layer();
    // A thread stopped by NetStop may still be ending: wait without a time limit.
    const std::lock_guard run(L.running);
    const TSectionLock life(L.threadLock);
    bool registered = false;
    try {
        ThreadRegister("Netwrk2");
        registered = true;
        LogWrite(ElapsedText() + " NET: Initializing, threadID=" + std::to_string(CurrentThreadId()));
        std::unique_ptr<UDPSocket2> socket = OpenThreadSocket(port, bindAddress);
        {
            const TSectionLock lock(L.lock);
            L.core.AttachSocket(socket.get());
        }
        L.localPort.store(socket->LocalPort());
        RunPasses(L, *socket, *stop);
        {
            const TSectionLock lock(L.lock);
            LogWrite("NET: thread stopping " + std::to_string(ClockNowMs()));
            L.core.AttachSocket(nullptr);
            L.localPort.store(0);
            socket.reset();
            LogWrite("NET: thread done " + std::to_string(ClockNowMs()));
        }
    } catch (const std::exception& error) {
        {
            const TSectionLock lock(L.lock);
            L.core.AttachSocket(nullptr);
        }
        L.localPort.store(0);
        LogWrite(std::string("NET: error in NET thread - ") + error.what());
    }
    if (registered) {
        try {
            ThreadUnregister();
        } catch (const std::exception& error) {
            LogWrite(std::string("NET: error in NET thread - ") + error.what());
        }
    }
}

} // namespace

void NetStart(std::uint16_t port, std::uint32_t bindAddress) {
    TLayer& L = Layer();
    const std::lock_guard control(L.control);
    if (L.refCount > 0) {
        ++L.refCount;
        return;
    }
    auto stop = std::make_shared<std::atomic<bool>>(false);
    L.thread = std::thread(NetThreadMain, port, bindAddress, std::move(L.thread), stop);
    L.stop = std::move(stop);
    L.refCount = 1;
}

void NetStop() {
    TLayer& L = Layer();
    std::thread ending;
    {
        const std::lock_guard control(L.control);
        if (L.refCount <= 0) return;
        if (--L.refCount > 0) return;
        L.stop->store(true);
        L.Wake();
        // On a network thread (an event handler) the thread cannot wait for itself:
        // it ends after the handler returns and is joined by the next start.
        if (tNetworkThread) return;
        ending = std::move(L.thread);
    }
    // Joined outside the control lock, so that the thread's handlers may call NetStart.
    if (ending.joinable()) ending.join();
}

std::uint16_t NetLocalPort() {
    return Layer().localPort.load();
}

void ResolveAddress(std::string_view text, std::uint32_t& address, std::uint16_t& port) {
    const TNetAddress resolved = ResolveAddressText(text, Layer().log);
    address = resolved.address;
    port = resolved.port;
}

// ---- TConnection ----------------------------------------------------------------------

std::shared_ptr<TConnection> TConnection::Create(bool accepting) {
    TLayer& L = Layer();
    auto connection = std::make_shared<TConnection>(TKey{});
    const std::int32_t tag = L.connections.Add(connection);
    std::int32_t id = 0;
    {
        const TSectionLock lock(L.lock);
        id = L.core.Create(accepting, tag);
    }
    if (id == 0) {
        L.connections.Take(tag);
        throw EError("NET: too many connections");
    }
    connection->tag_ = tag;
    connection->sessionId_ = id;
    return connection;
}

std::shared_ptr<TConnection> TConnection::FromTag(std::int32_t tag) {
    return Layer().connections.Find(tag);
}

void TConnection::Destroy() {
    TLayer& L = Layer();
    {
        const TSectionLock lock(L.lock);
        L.core.Destroy(sessionId_);
        L.messages.Forget(tag_);
    }
    L.connections.Take(tag_);
}

void TConnection::Accept(bool force) {
    TLayer& L = Layer();
    const TSectionLock lock(L.lock);
    L.core.Accept(sessionId_, force);
}

void TConnection::Connect(std::uint32_t address, std::uint16_t port) {
    TLayer& L = Layer();
    const TSectionLock lock(L.lock);
    L.core.Connect(sessionId_, {address, port});
}

void TConnection::Disconnect(bool free) {
    TLayer& L = Layer();
    bool destroyed = false;
    {
        const TSectionLock lock(L.lock);
        destroyed = L.core.Disconnect(sessionId_, free);
        if (destroyed) L.messages.Forget(tag_);
    }
    if (destroyed) L.connections.Take(tag_);
}

void TConnection::Send(std::span<const std::uint8_t> data, std::int64_t delayMs) {
    TLayer& L = Layer();
    const TSectionLock lock(L.lock);
    try {
        L.core.Send(sessionId_, data, delayMs);
    } catch (const TNetSendError& error) {
        throw EWarning(error.what());
    }
    if (delayMs < kNetPassMs) L.Wake();
}

bool TConnection::Connected() const {
    const auto info = Info();
    return info && info->connected;
}

std::optional<TConnectionInfo> TConnection::Info() const {
    TLayer& L = Layer();
    const TSectionLock lock(L.lock);
    return L.core.Info(sessionId_);
}

std::shared_ptr<const TNetMessage> TakeMessage(std::int32_t connection) {
    TLayer& L = Layer();
    const TSectionLock lock(L.lock);
    return L.messages.Take(connection);
}

int GetMessageData(std::int32_t connection, std::vector<std::uint8_t>& bytes) {
    const auto message = TakeMessage(connection);
    if (!message) {
        bytes.clear();
        return -1;
    }
    bytes = message->data;
    return static_cast<int>(bytes.size());
}

} // namespace dm
