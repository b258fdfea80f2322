// The network core of the reliable connection layer: the connection table,
// the handshake, message framing across packets, acknowledgements, resends,
// keep-alives and time-outs, as a step function over a datagram socket and the
// time the caller passes in. It has no threads, no locks and no global state:
// the network thread drives it on a real socket under its lock, tests and
// benchmarks drive it on a simulated link with a virtual clock. What happened
// during a phase comes back as a list of events, which the caller delivers
// after releasing its lock. Relies on NetWire and DatagramSocket.
#pragma once

#include "net/DatagramSocket.h"
#include "net/NetRandom.h"
#include "net/NetWire.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace dm {

inline constexpr int kNetSlotCount = 4096;                  // session id & 0xFFF selects the slot
inline constexpr std::size_t kNetMaxConnections = 4000;     // connections at one time
inline constexpr std::size_t kNetMaxMessage = 256 * 1024;   // the largest message either way
inline constexpr int kNetReceiveBatch = 256;                // datagrams read per pass at most
inline constexpr std::int64_t kNetFirstPass = 10000;        // the pass counter's first value
inline constexpr std::int64_t kNetPassMs = 10;              // one pass of the network thread
inline constexpr int kNetMaxSends = 10;                     // transmissions of one packet at most
inline constexpr std::int64_t kNetDeliveryLimitMs = 30000;  // from a packet's first transmission
inline constexpr std::size_t kNetSendBudget = 8192;         // bytes sent per pass before the rest waits
inline constexpr std::int64_t kNetKeepAlivePasses = 100;    // idle passes before a keep-alive
inline constexpr std::int64_t kNetMessageLifePasses = 1500; // unconsumed messages are freed after this
inline constexpr std::size_t kNetCoalesceLimit = 699;       // a packet holding more takes no more messages

// Connection states.
enum class TConnState : std::int32_t {
    Idle = 1,                 // not connected; accepts when accepting is set
    Disconnected = 3,         // disconnected by this side
    Closed = 4,               // closed by the peer
    Broken = 5,               // delivery failed, or the peer broke the message framing
    ConnectRequested = 20,    // Connect called; the request goes out in the next pass
    RequestSent = 21,         // waiting for an acceptance or a rejection
    Connected = 30,           // established
    DisconnectRequested = 40, // Disconnect called; the disconnect goes out in the next pass
};

// One complete incoming message. Immutable once built and shared by reference,
// so a message stays valid for whoever still holds it.
struct TNetMessage {
    std::int32_t sessionId = 0;     // the receiving connection's session id
    std::int32_t connectionTag = 0; // the receiving connection's tag
    std::int64_t arrivalPass = 0;
    std::vector<std::uint8_t> data;
};

enum class TNetEventKind : std::uint8_t {
    Connected,          // "NET\Conn\Connected"
    ConnectionRejected, // "NET\Conn\ConnectionRejected"
    UserMsg,            // "NET\Conn\UserMsg"
    ConnectionClosed,   // "Net\Conn\ConnectionClosed"
    ConnectionBroken,   // "NET\Conn\ConnectionBroken"
    Error,              // "Net\Error\" + text
    Destroyed,          // internal: the core freed a connection (Disconnect with free)
};

// Something that happened during a phase.
struct TNetEvent {
    TNetEventKind kind = TNetEventKind::Error;
    std::int32_t sessionId = 0;
    std::int32_t tag = 0; // the connection's tag
    std::shared_ptr<const TNetMessage> message;
    std::string text;
};

// The event name the program signals for an event ("" for Destroyed).
std::string NetEventName(const TNetEvent& event);

// A snapshot of one connection's state.
struct TConnectionInfo {
    std::int32_t sessionId = 0;
    std::int32_t remoteId = 0;
    std::int32_t tag = 0;
    int slot = 0;
    bool connected = false;
    bool accepting = false;
    TConnState state = TConnState::Idle;
    TNetAddress remote;
    float lastPing = 0; // seconds
    float avgPing = 0;  // seconds
    std::size_t queuedPackets = 0;
};

// Send refused: not connected, or a message above kNetMaxMessage.
class TNetSendError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TNetCore {
public:
    // nowMs is the time of the first pass; the pass counter counts 10 ms steps from it.
    TNetCore(INetLog& log, TRandom32 random, std::int64_t nowMs = 0);
    ~TNetCore();
    TNetCore(const TNetCore&) = delete;
    TNetCore& operator=(const TNetCore&) = delete;

    // The socket the passes read and write (nullptr: none; passes then only keep time).
    void AttachSocket(IDatagramSocket* socket) { socket_ = socket; }

    // ---- Connections (addressed by session id; a stale id finds nothing) ----

    // A new idle connection; returns its session id, or 0 when 4000 exist already.
    std::int32_t Create(bool accepting, std::int32_t tag = 0);
    // Frees a connection at once (no disconnect is sent); false when the id is stale.
    bool Destroy(std::int32_t id);
    // Waits for an incoming request; force also ends an established connection first.
    void Accept(std::int32_t id, bool force);
    // Sends a request to remote (address 0: broadcast) in the next pass; ignored while connected.
    void Connect(std::int32_t id, const TNetAddress& remote);
    // Ends an established connection in the next pass; free destroys it once the
    // disconnect is sent (at once when not connected). True when destroyed at once.
    bool Disconnect(std::int32_t id, bool free);
    // Queues one message; delayMs lets messages sent right after share its packet.
    // Throws TNetSendError when not connected or when the message is too large.
    void Send(std::int32_t id, std::span<const std::uint8_t> data, std::int64_t delayMs);
    std::optional<TConnectionInfo> Info(std::int32_t id) const;
    std::size_t Count() const { return live_.size(); }

    // ---- The pass (the network thread runs the phases with events delivered in between) ----

    void StartPass(std::int64_t nowMs);
    // Reads and handles up to kNetReceiveBatch datagrams.
    void ReceivePhase(std::vector<TNetEvent>& events);
    // Sends due packets within the per-pass budget; breaks connections that failed.
    void SendPhase(std::vector<TNetEvent>& events);
    // Refreshes pings, creates keep-alives, sends pending requests and disconnects.
    void Housekeeping(std::vector<TNetEvent>& events);
    // All of the above.
    void Pass(std::int64_t nowMs, std::vector<TNetEvent>& events);

    std::int64_t PassCounter() const { return pass_; }
    std::int64_t NowMs() const { return now_; }

private:
    struct TDataPacket {
        std::uint16_t number = 0;
        std::int64_t due = 0;        // pass at which it is (re)sent next
        std::int32_t attempts = 0;   // times it fell due
        std::int64_t created = 0;    // ms
        std::int64_t firstSent = -1; // ms; -1 while never sent
        std::vector<std::uint8_t> data;
    };
    struct TConn;
    // A rate limit for log lines that outside traffic can cause.
    struct TLogLimit {
        std::int64_t windowStart = -1;
        int lines = 0;
        std::int64_t suppressed = 0;
    };
    using TPeerKey = std::tuple<std::uint32_t, std::uint16_t, std::int32_t>;

    TConn* Find(std::int32_t id) const;
    TConn* FindByPeer(const TNetAddress& from, std::int32_t remoteId) const;
    void SetAccepting(TConn& c, bool accepting);
    void MakeConnected(TConn& c, const TNetAddress& remote, std::int32_t remoteId);
    void MakeDisconnected(TConn& c, TConnState state);
    void FreeAll(TConn& c);
    void DestroySlot(int slot);
    void EndConnection(TConn& c, TConnState state, TNetEventKind kind, std::vector<TNetEvent>& events);
    TNetEvent EventOf(TNetEventKind kind, const TConn& c) const;

    void HandleDatagram(const TNetAddress& from, std::span<const std::uint8_t> bytes,
                        std::vector<TNetEvent>& events);
    void HandleRequest(const TNetAddress& from, const TPacketHeader& h, std::vector<TNetEvent>& events);
    void HandleAcceptance(TConn& c, const TNetAddress& from, const TDatagramView& d,
                          std::vector<TNetEvent>& events);
    void HandleRejection(TConn& c, const TNetAddress& from, const TPacketHeader& h,
                         std::vector<TNetEvent>& events);
    void HandleDisconnect(TConn& c, const TNetAddress& from, std::vector<TNetEvent>& events);
    void HandleData(TConn& c, const TDatagramView& d, std::vector<TNetEvent>& events);
    void HandleAck(TConn& c, const TPacketHeader& h);
    void Reassemble(TConn& c, std::vector<TNetEvent>& events);

    // Returns false when the budget is spent.
    bool SendDue(TConn& c, std::size_t& budget, std::vector<TNetEvent>& events);
    void KeepAliveScan(std::int64_t pass);
    void PingRefresh(std::int64_t pass);
    void SendPendingRequests(std::vector<TNetEvent>& events);

    TDataPacket& NewPacket(TConn& c, std::int64_t due);
    bool SendDatagram(const TNetAddress& to, const TPacketHeader& h, std::span<const std::uint8_t> payload,
                      std::string_view errorPrefix);
    void LogLimited(TLogLimit& limit, const std::string& text, std::span<const std::uint8_t> dump = {});
    void Debug6(const std::string& text, std::span<const std::uint8_t> dump);

    INetLog& log_;
    TRandom32 random_;
    IDatagramSocket* socket_ = nullptr;
    std::int64_t start_ = 0;
    std::int64_t now_ = 0;
    std::int64_t pass_ = kNetFirstPass;
    std::int64_t lastHousekeepingPass_ = kNetFirstPass - 1;
    bool pendingRequests_ = false;
    int sendCursor_ = 0;

    std::vector<std::unique_ptr<TConn>> slots_;
    std::set<int> live_;
    std::set<int> accepting_;
    std::map<TPeerKey, int> byPeer_; // established connections by (address, port, peer's id)
    std::vector<std::uint8_t> buffer_;

    TLogLimit malformedLimit_;
    TLogLimit unknownLimit_;
    TLogLimit foreignLimit_;
    TLogLimit staleLimit_;
    TLogLimit rejectLimit_;
    TLogLimit sendErrorLimit_;
};

// Incoming messages waiting for their connection's owner, one queue per
// connection tag, oldest first. The event of a pass only announces that a
// connection has messages, so a burst of many small messages costs one event
// and none is lost to a full event queue. A message nobody takes is forgotten
// kNetMessageLifePasses after its arrival (and, once kMaxHeld wait, the oldest
// goes first); a holder of the shared message keeps it. The caller guards it.
class TNetMessages {
public:
    // Queues a message behind the others of its connection.
    void Add(std::shared_ptr<const TNetMessage> message);
    // Takes the oldest waiting message of a connection; nullptr when none waits.
    std::shared_ptr<const TNetMessage> Take(std::int32_t connectionTag);
    // Forgets the waiting messages of a connection.
    void Forget(std::int32_t connectionTag);
    void Prune(std::int64_t pass);
    // How many messages wait in all.
    std::size_t Count() const { return count_; }

private:
    static constexpr std::size_t kMaxHeld = 60000;
    std::map<std::int32_t, std::deque<std::shared_ptr<const TNetMessage>>> queues_;
    std::size_t count_ = 0;
};

} // namespace dm
