// The network core; see NetCore.h. Every datagram is checked by ParseDatagram
// before a field is used; data and acknowledgements are taken only from the
// peer a connection was established with; every message length is checked
// before bytes are buffered for it; log lines that outside traffic can cause
// are rate-limited.
#include "net/NetCore.h"

#include "net/NetText.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace dm {
namespace {

// Each rate-limited kind of log line gets at most 10 lines per 10-second window; the rest are
// counted and reported later by LogLimited.
constexpr std::int64_t kLogWindowMs = 10000;
constexpr int kLogLinesPerWindow = 10;
// Packet-level traces and hex dumps go to debug group 6 and are formatted only when that group is
// wanted.
constexpr int kPacketDebugGroup = 6;

bool IsBroadcast(std::uint32_t address) {
    return address == 0 || address == kBroadcastAddress;
}

// Little-endian; the caller must have at least four bytes from at.
std::int32_t ReadI32(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
        static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// The little-endian bytes of a session id (the payload of an acceptance).
std::array<std::uint8_t, 4> IdBytes(std::int32_t id) {
    const auto value = static_cast<std::uint32_t>(id);
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

// An answer counts only for an outstanding request: the state, the echoed request
// number and (unless the request was a broadcast) the address must match.
bool AnswersRequest(TConnState state, std::uint16_t requestNumber, const TNetAddress& remote,
                    const TNetAddress& from, std::uint16_t number) {
    return state == TConnState::RequestSent && number == requestNumber &&
           (IsBroadcast(remote.address) || from == remote);
}

} // namespace

// Per-connection state, kept in the slot table at the index given by the low bits of its session
// id.
struct TNetCore::TConn {
    bool connected = false;
    TNetAddress remote;
    // Both ping values start at 0.15 s until an acknowledgement is timed. avgPing sets the resend
    // delay in SendDue: 0.15 × 75 rounds to 11 passes.
    float lastPing = 0.15f;
    float avgPing = 0.15f;
    std::int32_t sessionId = 0;
    std::int32_t remoteId = 0;
    bool accepting = false;
    bool freeAfterDisconnect = false;
    TConnState state = TConnState::Idle;
    std::deque<TDataPacket> sendQueue;  // only the front is ever in flight
    // Bytes before readOffset have already been delivered as messages; Reassemble compacts the
    // buffer.
    std::vector<std::uint8_t> received; // payload bytes not yet taken by reassembly
    std::size_t readOffset = 0;
    // The pass of the last data transmission; KeepAliveScan compares it with kNetKeepAlivePasses.
    std::int64_t lastSendTick = 0;
    std::uint16_t lastRecvNumber = 0;
    bool receivedAny = false; // the first data packet is taken whatever its number
    bool cleanSample = false; // a round trip has been timed on a packet sent once
    std::uint16_t nextNumber = 0;
    // A random number put into the request; an acceptance or rejection counts only if it echoes
    // it.
    std::uint16_t requestNumber = 0;
    // The owner's value, copied into every event and message of this connection.
    std::int32_t tag = 0;

    // The mask keeps the low bits of the id, which is the slot index the tables use throughout.
    int Slot() const { return sessionId & (kNetSlotCount - 1); }
};

// Destroyed has no name (an empty text); Error carries the exception text after its prefix.
std::string NetEventName(const TNetEvent& event) {
    switch (event.kind) {
    case TNetEventKind::Connected:
        return "NET\\Conn\\Connected";
    case TNetEventKind::ConnectionRejected:
        return "NET\\Conn\\ConnectionRejected";
    case TNetEventKind::UserMsg:
        return "NET\\Conn\\UserMsg";
    case TNetEventKind::ConnectionClosed:
        return "Net\\Conn\\ConnectionClosed";
    case TNetEventKind::ConnectionBroken:
        return "NET\\Conn\\ConnectionBroken";
    case TNetEventKind::Error:
        return "Net\\Error\\" + event.text;
    case TNetEventKind::Destroyed:
        return {};
    }
    return {};
}

// start_ anchors pass numbering (see StartPass). The slot table is sized once and the receive
// buffer is reused for every datagram.
TNetCore::TNetCore(INetLog& log, TRandom32 random, std::int64_t nowMs)
    : log_(log), random_(std::move(random)), start_(nowMs), now_(nowMs), slots_(kNetSlotCount),
      buffer_(kNetReceiveBufferSize) {}

TNetCore::~TNetCore() = default;

// ---- Connections ----------------------------------------------------------------

TNetCore::TConn* TNetCore::Find(std::int32_t id) const {
    // Id 0 is never handed out by Create. The slot's occupant must carry the full id, so an old id
    // whose slot has been reused finds nothing.
    if (id == 0) return nullptr;
    TConn* c = slots_[static_cast<std::size_t>(id & (kNetSlotCount - 1))].get();
    return c != nullptr && c->sessionId == id ? c : nullptr;
}

TNetCore::TConn* TNetCore::FindByPeer(const TNetAddress& from, std::int32_t remoteId) const {
    // Keyed by the peer's address, port and its own session id. Only connected connections are
    // entered (MakeConnected) and removed (MakeDisconnected, DestroySlot).
    const auto it = byPeer_.find({from.address, from.port, remoteId});
    return it == byPeer_.end() ? nullptr : slots_[static_cast<std::size_t>(it->second)].get();
}

std::int32_t TNetCore::Create(bool accepting, std::int32_t tag) {
    // Returns 0 when the connection limit is reached; 0 never names a connection.
    if (live_.size() >= kNetMaxConnections) {
        log_.Write("Connection refused: " + std::to_string(live_.size()) + " connections exist");
        return 0;
    }
    std::int32_t id = 0;
    // The id's low bits choose the slot, so random ids are drawn until one is nonzero and lands on
    // an empty slot.
    while (id == 0 || slots_[static_cast<std::size_t>(id & (kNetSlotCount - 1))] != nullptr) {
        id = static_cast<std::int32_t>(random_());
    }
    auto conn = std::make_unique<TConn>();
    conn->sessionId = id;
    conn->tag = tag;
    const int slot = conn->Slot();
    slots_[static_cast<std::size_t>(slot)] = std::move(conn);
    // live_ is ordered, so the scans and the send phase can walk ranges of slots.
    live_.insert(slot);
    SetAccepting(*slots_[static_cast<std::size_t>(slot)], accepting);
    log_.Write("Connection created: " + std::to_string(slot) + " count=" + std::to_string(live_.size()) +
               " accept: " + (accepting ? "true" : "false"));
    return id;
}

// Removes every index entry before the object goes. No datagram is sent, so a connected peer is
// not told.
void TNetCore::DestroySlot(int slot) {
    TConn& c = *slots_[static_cast<std::size_t>(slot)];
    if (c.connected) byPeer_.erase({c.remote.address, c.remote.port, c.remoteId});
    accepting_.erase(slot);
    live_.erase(slot);
    slots_[static_cast<std::size_t>(slot)].reset();
    log_.Write("Connection destroyed: " + std::to_string(slot) + " count=" + std::to_string(live_.size()));
}

bool TNetCore::Destroy(std::int32_t id) {
    const TConn* c = Find(id);
    if (c == nullptr) return false;
    DestroySlot(c->Slot());
    return true;
}

// Keeps the accepting_ set in step with the flag; HandleRequest picks new peers from that set.
void TNetCore::SetAccepting(TConn& c, bool accepting) {
    c.accepting = accepting;
    if (accepting) {
        accepting_.insert(c.Slot());
    } else {
        accepting_.erase(c.Slot());
    }
}

// force turns an established connection back into an accepting one. Its disconnect is requested,
// not freed, and after it is sent SendPendingRequests leaves the connection Idle and accepting.
void TNetCore::Accept(std::int32_t id, bool force) {
    TConn* c = Find(id);
    if (c == nullptr || (c->connected && !force)) return;
    if (c->state != TConnState::DisconnectRequested) Disconnect(id, false);
    SetAccepting(*c, true);
    log_.Write("Connection accepting " + std::to_string(c->Slot()));
}

// Only records the target. The request datagram leaves in a later Housekeeping call, and only when
// a socket is set.
void TNetCore::Connect(std::int32_t id, const TNetAddress& remote) {
    TConn* c = Find(id);
    if (c == nullptr || c->connected) return;
    c->remote = remote;
    c->state = TConnState::ConnectRequested;
    SetAccepting(*c, false);
    pendingRequests_ = true;
}

// True only when the connection is freed at once. A connected one is marked, returns false, and is
// sent its disconnect (and freed if asked) by SendPendingRequests in a later pass.
bool TNetCore::Disconnect(std::int32_t id, bool free) {
    TConn* c = Find(id);
    if (c == nullptr) return false;
    if (c->connected) {
        log_.Write("Disconnect called for " + std::to_string(c->Slot()));
        c->state = TConnState::DisconnectRequested;
        c->freeAfterDisconnect = free;
        pendingRequests_ = true;
        return false;
    }
    if (free) {
        DestroySlot(c->Slot());
        return true;
    }
    return false;
}

// Re-establishing drops the previous peer's key and any queued or partly received data before the
// new peer is entered.
void TNetCore::MakeConnected(TConn& c, const TNetAddress& remote, std::int32_t remoteId) {
    if (c.connected) byPeer_.erase({c.remote.address, c.remote.port, c.remoteId});
    FreeAll(c);
    c.connected = true;
    c.state = TConnState::Connected;
    c.remote = remote;
    c.remoteId = remoteId;
    c.freeAfterDisconnect = false;
    SetAccepting(c, false);
    c.lastSendTick = pass_;
    c.receivedAny = false;
    c.cleanSample = false;
    c.lastRecvNumber = 0;
    // A peer that starts counting from 0 takes a first packet numbered 0 for a repeat.
    do {
        c.nextNumber = static_cast<std::uint16_t>(random_());
    } while (c.nextNumber == 0);
    byPeer_[{remote.address, remote.port, remoteId}] = c.Slot();
}

// The byPeer_ entry must go while remote and remoteId still name it.
void TNetCore::MakeDisconnected(TConn& c, TConnState state) {
    if (c.connected) byPeer_.erase({c.remote.address, c.remote.port, c.remoteId});
    c.connected = false;
    c.state = state;
    FreeAll(c);
}

void TNetCore::FreeAll(TConn& c) {
    c.sendQueue.clear();
    c.received.clear();
    // Releases the memory of a possibly large reassembly buffer, not just its contents.
    c.received.shrink_to_fit();
    c.readOffset = 0;
}

TNetEvent TNetCore::EventOf(TNetEventKind kind, const TConn& c) const {
    TNetEvent event;
    event.kind = kind;
    event.sessionId = c.sessionId;
    event.tag = c.tag;
    return event;
}

// Ends an established connection with an event; a connection whose owner asked
// for it to be freed with its disconnect is freed as well.
void TNetCore::EndConnection(TConn& c, TConnState state, TNetEventKind kind, std::vector<TNetEvent>& events) {
    // Read before the slot is freed; both events are built from c before DestroySlot destroys it.
    const bool free = c.freeAfterDisconnect;
    MakeDisconnected(c, state);
    events.push_back(EventOf(kind, c));
    if (free) {
        events.push_back(EventOf(TNetEventKind::Destroyed, c));
        DestroySlot(c.Slot());
    }
}

// A snapshot taken at call time; nullopt for an unknown or reused id.
std::optional<TConnectionInfo> TNetCore::Info(std::int32_t id) const {
    const TConn* c = Find(id);
    if (c == nullptr) return std::nullopt;
    TConnectionInfo info;
    info.sessionId = c->sessionId;
    info.remoteId = c->remoteId;
    info.tag = c->tag;
    info.slot = c->Slot();
    info.connected = c->connected;
    info.accepting = c->accepting;
    info.state = c->state;
    info.remote = c->remote;
    info.lastPing = c->lastPing;
    info.avgPing = c->avgPing;
    info.queuedPackets = c->sendQueue.size();
    return info;
}

// ---- Sending messages ----------------------------------------------------------------

TNetCore::TDataPacket& TNetCore::NewPacket(TConn& c, std::int64_t due) {
    // Numbers wrap from 65535 to 0; due is a pass number.
    TDataPacket& packet = c.sendQueue.emplace_back();
    packet.number = c.nextNumber++;
    packet.due = due;
    packet.created = now_;
    return packet;
}

// Frames the message as a 4-byte little-endian length followed by its bytes, spread over packets
// of at most kNetMaxPayload. A message may join the tail packet if that packet has not been sent
// yet.
void TNetCore::Send(std::int32_t id, std::span<const std::uint8_t> data, std::int64_t delayMs) {
    TConn* c = Find(id);
    if (c == nullptr || !c->connected) {
        throw TNetSendError("Can't send data: not connected " + std::to_string(id) +
                            " status=" + std::to_string(c != nullptr ? static_cast<int>(c->state) : 0));
    }
    if (data.size() > kNetMaxMessage) {
        throw TNetSendError("Can't send data: message of " + std::to_string(data.size()) +
                            " bytes is above the limit of " + std::to_string(kNetMaxMessage));
    }
    if (log_.DebugWanted(kPacketDebugGroup)) {
        Debug6("NET: outgoing message, conn " + std::to_string(c->Slot()) + " size " +
                   std::to_string(data.size()),
               data);
    }

    // An idle connection waits a little, so that messages sent right after share the packet.
    if (c->sendQueue.empty()) NewPacket(*c, pass_ + std::max<std::int64_t>(delayMs, 0) / kNetPassMs);

    const std::size_t total = data.size() + 4;
    TDataPacket* tail = &c->sendQueue.back();
    std::size_t limit;
    // A tail already sent must keep its bytes under its number for resends, and one above
    // kNetCoalesceLimit is not extended; either way the message starts a new packet.
    if (tail->data.size() > kNetCoalesceLimit || tail->attempts > 0) {
        tail = &NewPacket(*c, pass_);
        limit = std::min(total, kNetMaxPayload);
    } else {
        limit = std::min(tail->data.size() + total, kNetMaxPayload);
    }

    const auto length = static_cast<std::uint32_t>(data.size());
    const std::uint8_t prefix[4] = {static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8),
                                    static_cast<std::uint8_t>(length >> 16),
                                    static_cast<std::uint8_t>(length >> 24)};
    // The length prefix itself may straddle packets. With total 10 and a tail 2 bytes short of
    // kNetMaxPayload, 2 prefix bytes go there, then a new packet with limit 8 takes 2 prefix bytes
    // and 6 data bytes.
    std::size_t written = 0;
    while (written < total) {
        if (tail->data.size() >= limit) {
            tail = &NewPacket(*c, pass_);
            limit = std::min(total - written, kNetMaxPayload);
        }
        std::size_t n = std::min(limit - tail->data.size(), total - written);
        while (n > 0 && written < 4) {
            tail->data.push_back(prefix[written++]);
            --n;
        }
        if (n > 0) {
            // Once the four prefix bytes are written, written - 4 is the offset into data.
            const auto from = data.begin() + static_cast<std::ptrdiff_t>(written - 4);
            tail->data.insert(tail->data.end(), from, from + static_cast<std::ptrdiff_t>(n));
            written += n;
        }
    }
}

// ---- The pass ----------------------------------------------------------------------------

void TNetCore::StartPass(std::int64_t nowMs) {
    // A clock that goes back is ignored, and the pass number never decreases.
    now_ = std::max(now_, nowMs);
    pass_ = std::max(pass_, kNetFirstPass + (now_ - start_) / kNetPassMs);
}

// Receiving first lets acknowledgements free queue heads before the send phase. Keep-alives queued
// by Housekeeping are sent in the following pass.
void TNetCore::Pass(std::int64_t nowMs, std::vector<TNetEvent>& events) {
    StartPass(nowMs);
    ReceivePhase(events);
    SendPhase(events);
    Housekeeping(events);
}

// Handles at most kNetReceiveBatch datagrams per pass. A socket exception ends the batch as one
// Error event; datagrams already handled stay handled.
void TNetCore::ReceivePhase(std::vector<TNetEvent>& events) {
    if (socket_ == nullptr) return;
    try {
        for (int i = 0; i < kNetReceiveBatch; ++i) {
            TNetAddress from;
            std::size_t size = 0;
            const TReceiveStatus status = socket_->Receive(from, buffer_, size);
            if (status == TReceiveStatus::Empty) break;
            if (status == TReceiveStatus::Dropped) continue;
            HandleDatagram(
                from, std::span<const std::uint8_t>(buffer_.data(), std::min(size, buffer_.size())), events);
        }
    } catch (const std::exception& error) {
        TNetEvent event;
        event.kind = TNetEventKind::Error;
        event.text = error.what();
        events.push_back(std::move(event));
    }
}

// ---- Received datagrams ---------------------------------------------------------------------

void TNetCore::HandleDatagram(const TNetAddress& from, std::span<const std::uint8_t> bytes,
                              std::vector<TNetEvent>& events) {
    const TDatagramView d = ParseDatagram(bytes);
    // Malformed datagrams are only logged, rate-limited, with a hex dump except for a bad-size
    // acceptance.
    if (!d.Ok()) {
        if (d.fault == TDatagramFault::BadSize &&
            bytes[6] == static_cast<std::uint8_t>(TPacketType::Acceptance)) {
            LogLimited(malformedLimit_, "NET: Incorrect acceptance from " + EndpointText(from));
        } else {
            LogLimited(malformedLimit_,
                       "NET: datagram of " + std::to_string(bytes.size()) + " bytes from " +
                           EndpointText(from) + " ignored: " + std::string(DatagramFaultText(d.fault)),
                       bytes);
        }
        return;
    }
    const TPacketHeader& h = d.header;
    if (h.type == TPacketType::Request) {
        HandleRequest(from, h, events);
        return;
    }
    // When the session id names nothing here, a disconnect is also matched as the sender's own id
    // among established peers at that address. Unknown disconnects are dropped silently; other
    // unknown packets are logged.
    TConn* c = Find(h.sessionId);
    if (c == nullptr && h.type == TPacketType::Disconnect) c = FindByPeer(from, h.sessionId);
    if (c == nullptr) {
        if (h.type != TPacketType::Disconnect) {
            LogLimited(unknownLimit_,
                       "NET: no connection " + std::to_string(h.sessionId & (kNetSlotCount - 1)) +
                           " for packet " + std::to_string(h.number) + " size " +
                           std::to_string(bytes.size()) + " from " + EndpointText(from),
                       bytes);
        }
        return;
    }
    // Only the peer a connection was established with may speak for it.
    if (c->connected && from != c->remote) {
        LogLimited(foreignLimit_, "NET: packet from " + EndpointText(from) + " ignored, conn " +
                                      std::to_string(c->Slot()) + " belongs to " + EndpointText(c->remote));
        return;
    }
    switch (h.type) {
    case TPacketType::Acceptance:
        HandleAcceptance(*c, from, d, events);
        break;
    case TPacketType::Rejection:
        HandleRejection(*c, from, h, events);
        break;
    case TPacketType::Disconnect:
        HandleDisconnect(*c, from, events);
        break;
    case TPacketType::Data:
        HandleData(*c, d, events);
        break;
    case TPacketType::Ack:
        HandleAck(*c, h);
        break;
    // Requests were handled before the lookup; this case only completes the switch.
    case TPacketType::Request:
        break;
    }
}

// The header's session id is the requester's own id, which acceptances and rejections echo back.
// Checks run in order: our own broadcast heard back, a known peer repeating, then a free accepting
// slot.
void TNetCore::HandleRequest(const TNetAddress& from, const TPacketHeader& h,
                             std::vector<TNetEvent>& events) {
    // Our own broadcast request heard back.
    if (const TConn* own = Find(h.sessionId); own != nullptr && own->state == TConnState::RequestSent) {
        log_.Write("NET: Wrong connection attempt ignored " + std::to_string(h.sessionId));
        return;
    }
    // A repeated request of an established peer: its acceptance was lost.
    if (const TConn* known = FindByPeer(from, h.sessionId); known != nullptr) {
        if (known->state != TConnState::Connected) {
            log_.Write("NET: Wrong connection attempt ignored " + std::to_string(h.sessionId));
            return;
        }
        log_.Write("NET: Already connected, repeat confirmation " + std::to_string(known->Slot()));
        SendDatagram(from, {h.sessionId, h.number, TPacketType::Acceptance}, IdBytes(known->sessionId),
                     "NET: send error #1: ");
        return;
    }
    // The lowest accepting slot that is free takes the request.
    TConn* c = nullptr;
    // accepting_ is ordered, so the lowest accepting slot that is not connected wins.
    for (const int slot : accepting_) {
        TConn* candidate = slots_[static_cast<std::size_t>(slot)].get();
        if (!candidate->connected) {
            c = candidate;
            break;
        }
    }
    if (c == nullptr) {
        // The rejection echoes the requester's id and number, so AnswersRequest matches it at the
        // requester.
        SendDatagram(from, {h.sessionId, h.number, TPacketType::Rejection}, {}, "NET: send error #3: ");
        LogLimited(rejectLimit_, "NET: rejection to " + EndpointText(from));
        return;
    }
    MakeConnected(*c, from, h.sessionId);
    log_.Write("NET: connection " + std::to_string(c->Slot()) + "/" + std::to_string(c->sessionId) +
               " established with " + EndpointText(from));
    events.push_back(EventOf(TNetEventKind::Connected, *c));
    // The acceptance payload carries our session id; the peer addresses every later packet to it.
    SendDatagram(from, {h.sessionId, h.number, TPacketType::Acceptance}, IdBytes(c->sessionId),
                 "NET: send error #2: ");
    log_.Write("NET: acceptance to " + EndpointText(from) + " conn " + std::to_string(c->Slot()) +
               " sessID=" + std::to_string(c->sessionId));
}

// The payload's first four bytes are the acceptor's session id, stored as remoteId.
void TNetCore::HandleAcceptance(TConn& c, const TNetAddress& from, const TDatagramView& d,
                                std::vector<TNetEvent>& events) {
    log_.Write("Acceptance");
    if (c.connected) {
        log_.Write("NET: already connected (duplicated acceptance?)");
        return;
    }
    if (!AnswersRequest(c.state, c.requestNumber, c.remote, from, d.header.number)) {
        LogLimited(staleLimit_, "NET: unexpected acceptance for conn " + std::to_string(c.Slot()) + " from " +
                                    EndpointText(from) + " ignored");
        return;
    }
    // Binds to the sender, so a broadcast request connects to the first answer. Later answers hit
    // the connected check above or the foreign-peer check in HandleDatagram.
    MakeConnected(c, from, ReadI32(d.payload, 0));
    log_.Write("NET: accepted, sessID=" + std::to_string(c.sessionId) +
               ", remID=" + std::to_string(c.remoteId));
    events.push_back(EventOf(TNetEventKind::Connected, c));
}

void TNetCore::HandleRejection(TConn& c, const TNetAddress& from, const TPacketHeader& h,
                               std::vector<TNetEvent>& events) {
    if (c.connected || !AnswersRequest(c.state, c.requestNumber, c.remote, from, h.number)) {
        LogLimited(staleLimit_, "NET: unexpected rejection for conn " + std::to_string(c.Slot()) + " from " +
                                    EndpointText(from) + " ignored");
        return;
    }
    // The connection returns to Idle and may be sent Connect again.
    MakeDisconnected(c, TConnState::Idle);
    log_.Write("NET: connection rejected");
    events.push_back(EventOf(TNetEventKind::ConnectionRejected, c));
}

void TNetCore::HandleDisconnect(TConn& c, const TNetAddress& from, std::vector<TNetEvent>& events) {
    if (!c.connected) return;
    log_.Write("NET: connection " + std::to_string(c.Slot()) + " (" + EndpointText(from) +
               ") closed by remote side");
    EndConnection(c, TConnState::Closed, TNetEventKind::ConnectionClosed, events);
}

// Every data packet is acknowledged before the repeat check, so a lost acknowledgement is repaired
// when the sender resends.
void TNetCore::HandleData(TConn& c, const TDatagramView& d, std::vector<TNetEvent>& events) {
    if (!c.connected) {
        LogLimited(staleLimit_,
                   "NET: data for conn " + std::to_string(c.Slot()) + ", which is not connected, ignored");
        return;
    }
    const std::uint16_t number = d.header.number;
    SendDatagram(c.remote, {c.remoteId, number, TPacketType::Ack}, {},
                 "NET: error in packet confirmation - ");
    if (log_.DebugWanted(kPacketDebugGroup)) {
        Debug6("NET: packet " + std::to_string(number) + " received from conn: " + std::to_string(c.Slot()) +
                   " size " + std::to_string(d.payload.size()),
               d.payload);
    }
    // A keep-alive does not set receivedAny or lastRecvNumber, so the next data packet is judged
    // against the last data packet.
    if (d.payload.empty()) return; // a keep-alive
    if (c.receivedAny) {
        // Wraparound: last 65530 and new 3 give -65527, corrected to 9 and accepted. The same
        // number again gives 0 and is dropped as a repeat.
        int diff = static_cast<int>(number) - static_cast<int>(c.lastRecvNumber);
        if (diff < -60000) diff += 65536;
        if (diff < 1) return; // a repeat, acknowledged again above
    }
    c.receivedAny = true;
    c.lastRecvNumber = number;
    c.received.insert(c.received.end(), d.payload.begin(), d.payload.end());
    Reassemble(c, events);
}

// Delivers every complete message in the buffer. The length is checked as soon as its four bytes
// arrive, so a huge length breaks the connection instead of making the buffer wait to grow.
void TNetCore::Reassemble(TConn& c, std::vector<TNetEvent>& events) {
    while (c.received.size() - c.readOffset >= 4) {
        const std::int32_t length = ReadI32(c.received, c.readOffset);
        if (length < 0 || static_cast<std::size_t>(length) > kNetMaxMessage) {
            log_.Write("NET: message length " + std::to_string(length) + " from conn " +
                       std::to_string(c.Slot()) + " is out of range, connection broken");
            SendDatagram(c.remote, {c.remoteId, 0, TPacketType::Disconnect}, {}, "Error in disconnection: ");
            EndConnection(c, TConnState::Broken, TNetEventKind::ConnectionBroken, events);
            // EndConnection may have freed c, so nothing may touch it after this.
            return;
        }
        const auto size = static_cast<std::size_t>(length);
        // The body is incomplete; its bytes stay buffered until more data arrives.
        if (c.received.size() - c.readOffset - 4 < size) break;
        auto message = std::make_shared<TNetMessage>();
        message->sessionId = c.sessionId;
        message->connectionTag = c.tag;
        message->arrivalPass = pass_;
        const auto begin = c.received.begin() + static_cast<std::ptrdiff_t>(c.readOffset + 4);
        message->data.assign(begin, begin + static_cast<std::ptrdiff_t>(size));
        c.readOffset += 4 + size;
        if (log_.DebugWanted(kPacketDebugGroup)) {
            Debug6("NET: message received from conn " + std::to_string(c.Slot()) + " size " +
                       std::to_string(size),
                   message->data);
        }
        TNetEvent event = EventOf(TNetEventKind::UserMsg, c);
        event.message = std::move(message);
        events.push_back(std::move(event));
    }
    // Keep the buffer small: drop what has been consumed.
    if (c.readOffset == c.received.size()) {
        c.received.clear();
        c.readOffset = 0;
    } else if (c.readOffset > 16384) {
        c.received.erase(c.received.begin(), c.received.begin() + static_cast<std::ptrdiff_t>(c.readOffset));
        c.readOffset = 0;
    }
}

// Only the queue front is ever sent, so only an acknowledgement of its number, after it has been
// sent, counts.
void TNetCore::HandleAck(TConn& c, const TPacketHeader& h) {
    if (!c.connected || c.sendQueue.empty()) return;
    TDataPacket& head = c.sendQueue.front();
    if (head.number != h.number || head.firstSent < 0) return;
    // Timed from the first transmission, so time spent queued or coalescing does not
    // count. The answer to a resent packet is ambiguous and counts only until the
    // connection has its first clean sample: a link slower than the first time-out
    // gets an estimate all the same, and a lossy one is not overestimated later.
    if (now_ > head.firstSent && (head.attempts == 1 || !c.cleanSample)) {
        if (head.attempts == 1) c.cleanSample = true;
        c.lastPing = static_cast<float>(now_ - head.firstSent) / 1000.0f;
        // Smoothed at one fifth per sample: average 0.15 s and sample 0.25 s give 0.17 s.
        c.avgPing = c.avgPing * 0.8f + c.lastPing * 0.2f;
    }
    // The next packet is sent in a later send phase, when its due pass arrives.
    c.sendQueue.pop_front();
    if (log_.DebugWanted(kPacketDebugGroup)) {
        log_.Debug("NET: conn: " + std::to_string(c.Slot()) + ", packet " + std::to_string(h.number) +
                       " confirmed, avg ping: " + std::to_string(std::lround(c.avgPing * 1000.0f)),
                   kPacketDebugGroup);
    }
}

// ---- Send phase ----------------------------------------------------------------------------------

bool TNetCore::SendDue(TConn& c, std::size_t& budget, std::vector<TNetEvent>& events) {
    // Returns false only when the budget is exceeded, which ends the send phase. Having nothing
    // due continues it.
    if (!c.connected || c.sendQueue.empty() || c.sendQueue.front().due > pass_) return true;
    TDataPacket& p = c.sendQueue.front();
    p.attempts += 1;
    // attempts is raised first, so try kNetMaxSends + 1 breaks the connection. So does a packet
    // first sent more than kNetDeliveryLimitMs ago.
    if (p.attempts > kNetMaxSends || (p.firstSent >= 0 && now_ > p.firstSent + kNetDeliveryLimitMs)) {
        log_.Write("NET: cannot deliver pkt " + std::to_string(p.number) + " to " + EndpointText(c.remote) +
                   ", connection broken: " + std::to_string(c.Slot()));
        EndConnection(c, TConnState::Broken, TNetEventKind::ConnectionBroken, events);
        // c may have been freed; the budget is left untouched.
        return true;
    }
    SendDatagram(c.remote, {c.remoteId, p.number, TPacketType::Data}, p.data, "Send error: ");
    // Only the first transmission is timed, for both the ping and the delivery limit.
    if (p.firstSent < 0) p.firstSent = now_;
    const std::size_t cost = p.data.size() + 60;
    budget += cost;
    // Resend delay in passes. With avgPing 0.15, the first attempt and 140 payload bytes (cost
    // 200), it is 11 + 20 + 5 = 36 passes.
    p.due = pass_ + std::lround(c.avgPing * 75.0f) +
            static_cast<std::int64_t>(p.attempts + 1) * (p.attempts + 1) * 5 +
            static_cast<std::int64_t>(cost / 40);
    c.lastSendTick = pass_;
    if (log_.DebugWanted(kPacketDebugGroup)) {
        Debug6("NET: Sending with conn: " + std::to_string(c.Slot()) + " (" + EndpointText(c.remote) +
                   ") size: " + std::to_string(p.data.size()) + ", pkt: " + std::to_string(p.number) +
                   " timer: " + std::to_string(pass_),
               p.data);
    }
    // The datagram that crosses the budget is still sent; later slots wait for the next pass.
    return budget <= kNetSendBudget;
}

// Round robin: slots from the cursor to the end, then from the start up to the cursor. The cursor
// returns to 0 when every slot got its turn.
void TNetCore::SendPhase(std::vector<TNetEvent>& events) {
    if (socket_ == nullptr) return;
    std::size_t budget = 0;
    // Start where the last pass ran out of budget, so that every slot gets its turn.
    const int start = sendCursor_;
    sendCursor_ = 0;
    for (auto it = live_.lower_bound(start); it != live_.end();) {
        const int slot = *it++;
        if (!SendDue(*slots_[static_cast<std::size_t>(slot)], budget, events)) {
            sendCursor_ = slot + 1;
            return;
        }
    }
    for (auto it = live_.begin(); it != live_.end() && *it < start;) {
        const int slot = *it++;
        if (!SendDue(*slots_[static_cast<std::size_t>(slot)], budget, events)) {
            sendCursor_ = slot + 1;
            return;
        }
    }
}

// ---- Housekeeping --------------------------------------------------------------------------------

void TNetCore::Housekeeping(std::vector<TNetEvent>& events) {
    // The scans touch a part of the table per pass; passes that went by without a
    // call (a late thread) are made up, at most one full cycle.
    const std::int64_t first = std::max(lastHousekeepingPass_ + 1, pass_ - 511);
    // The ping refresh covers a quarter of the table per pass, so the last four passes cover it
    // all; the keep-alive scan repeats over all missed passes up to 512.
    for (std::int64_t p = first; p <= pass_; ++p) {
        if (p > pass_ - 4) PingRefresh(p);
        KeepAliveScan(p);
    }
    lastHousekeepingPass_ = pass_;
    // Requests go out only with a socket; without one the flag stays set for a later pass.
    if (pendingRequests_ && socket_ != nullptr) {
        pendingRequests_ = false;
        SendPendingRequests(events);
    }
}

// Raises lastPing to the time the head packet has waited unacknowledged, so a stalled link shows a
// growing ping before any answer. avgPing is not touched.
void TNetCore::PingRefresh(std::int64_t pass) {
    const int begin = static_cast<int>(pass & 3) * (kNetSlotCount / 4);
    for (auto it = live_.lower_bound(begin); it != live_.end() && *it < begin + kNetSlotCount / 4; ++it) {
        TConn& c = *slots_[static_cast<std::size_t>(*it)];
        if (c.sendQueue.empty() || c.sendQueue.front().firstSent < 0) continue;
        const float waiting = static_cast<float>(now_ - c.sendQueue.front().firstSent) / 1000.0f;
        if (waiting > c.lastPing) c.lastPing = waiting;
    }
}

void TNetCore::KeepAliveScan(std::int64_t pass) {
    const bool few = live_.size() <= 2000;
    const int width = few ? 16 : 8;
    const int begin = static_cast<int>(pass & (few ? 255 : 511)) * width;
    for (auto it = live_.lower_bound(begin); it != live_.end() && *it < begin + width; ++it) {
        TConn& c = *slots_[static_cast<std::size_t>(*it)];
        if (c.state != TConnState::Connected || !c.sendQueue.empty() ||
            pass_ - c.lastSendTick <= kNetKeepAlivePasses) {
            continue;
        }
        const TDataPacket& packet = NewPacket(c, pass_);
        if (log_.DebugWanted(kPacketDebugGroup)) {
            log_.Debug("NET: ping packet " + std::to_string(packet.number) + " created for conn " +
                           std::to_string(c.Slot()),
                       kPacketDebugGroup);
        }
    }
}

void TNetCore::SendPendingRequests(std::vector<TNetEvent>& events) {
    for (auto it = live_.begin(); it != live_.end();) {
        // The iterator moves on before the slot is handled, because DestroySlot removes it from
        // live_.
        TConn& c = *slots_[static_cast<std::size_t>(*it++)];
        if (c.state == TConnState::ConnectRequested) {
            const TNetAddress to{IsBroadcast(c.remote.address) ? kBroadcastAddress : c.remote.address,
                                 c.remote.port};
            // A fresh number per request; an answer to an earlier request no longer matches.
            c.requestNumber = static_cast<std::uint16_t>(random_());
            SendDatagram(to, {c.sessionId, c.requestNumber, TPacketType::Request}, {}, "NET: send error: ");
            log_.Write("NET: sending conn " + std::to_string(c.Slot()) + " request to " + EndpointText(to));
            c.state = TConnState::RequestSent;
        } else if (c.state == TConnState::DisconnectRequested) {
            SendDatagram(c.remote, {c.remoteId, 0, TPacketType::Disconnect}, {}, "Error in disconnection: ");
            log_.Write("NET: sending conn " + std::to_string(c.Slot()) + " disconnect to " +
                       EndpointText(c.remote));
            // A local disconnect produces no ConnectionClosed event. An accepting connection goes
            // back to Idle, ready for a new request.
            MakeDisconnected(c, TConnState::Disconnected);
            if (c.accepting) {
                c.state = TConnState::Idle;
                log_.Write("Disconnected, ready to accept");
            }
            if (c.freeAfterDisconnect) {
                events.push_back(EventOf(TNetEventKind::Destroyed, c));
                DestroySlot(c.Slot());
            }
        }
    }
}

// ---- Output -----------------------------------------------------------------------------------------

bool TNetCore::SendDatagram(const TNetAddress& to, const TPacketHeader& h,
                            std::span<const std::uint8_t> payload, std::string_view errorPrefix) {
    // Send failures are logged, rate-limited, and return false. Data packets are retried by their
    // timers regardless.
    if (socket_ == nullptr) return false;
    try {
        socket_->Send(to, EncodeDatagram(h, payload));
        return true;
    } catch (const std::exception& error) {
        LogLimited(sendErrorLimit_, std::string(errorPrefix) + error.what());
        return false;
    }
}

// The suppressed count of a window is reported when the first line after it arrives. For example,
// 15 lines in one window write 10; a later line first writes "5 more lines ...".
void TNetCore::LogLimited(TLogLimit& limit, const std::string& text, std::span<const std::uint8_t> dump) {
    if (limit.windowStart < 0 || now_ - limit.windowStart >= kLogWindowMs) {
        if (limit.suppressed > 0) {
            log_.Write("NET: " + std::to_string(limit.suppressed) +
                       " more lines of this kind were suppressed");
        }
        limit.windowStart = now_;
        limit.lines = 0;
        limit.suppressed = 0;
    }
    if (limit.lines >= kLogLinesPerWindow) {
        ++limit.suppressed;
        return;
    }
    ++limit.lines;
    log_.Write(dump.empty() ? text : text + "\n" + HexDump(dump));
}

void TNetCore::Debug6(const std::string& text, std::span<const std::uint8_t> dump) {
    // Checked again so callers may skip the check; the hex dump is formatted only when wanted.
    if (!log_.DebugWanted(kPacketDebugGroup)) return;
    log_.Debug(dump.empty() ? text : text + "\n" + HexDump(dump), kPacketDebugGroup);
}

// ---- Incoming message handles -----------------------------------------------------------------------

void TNetMessages::Add(std::shared_ptr<const TNetMessage> message) {
    // Held messages are capped at kMaxHeld. The queue whose front arrived in the earliest pass
    // loses that front; on ties the first queue in map order loses.
    if (count_ >= kMaxHeld) {
        // Full: the oldest waiting message of any connection goes.
        auto oldest = queues_.end();
        for (auto it = queues_.begin(); it != queues_.end(); ++it) {
            if (oldest == queues_.end() ||
                it->second.front()->arrivalPass < oldest->second.front()->arrivalPass)
                oldest = it;
        }
        oldest->second.pop_front();
        --count_;
        if (oldest->second.empty()) queues_.erase(oldest);
    }
    const std::int32_t tag = message->connectionTag;
    queues_[tag].push_back(std::move(message));
    ++count_;
}

// Messages of a tag come out in the order they were added; null when none waits.
std::shared_ptr<const TNetMessage> TNetMessages::Take(std::int32_t connectionTag) {
    const auto it = queues_.find(connectionTag);
    if (it == queues_.end()) return nullptr;
    std::shared_ptr<const TNetMessage> message = std::move(it->second.front());
    it->second.pop_front();
    --count_;
    if (it->second.empty()) queues_.erase(it);
    return message;
}

void TNetMessages::Forget(std::int32_t connectionTag) {
    const auto it = queues_.find(connectionTag);
    if (it == queues_.end()) return;
    // Keeps the total count right when a whole queue goes.
    count_ -= it->second.size();
    queues_.erase(it);
}

void TNetMessages::Prune(std::int64_t pass) {
    for (auto it = queues_.begin(); it != queues_.end();) {
        auto& queue = it->second;
        // Drops messages older than kNetMessageLifePasses from each queue's front, stopping at the
        // first younger one; emptied queues are erased.
        while (!queue.empty() && queue.front()->arrivalPass < pass - kNetMessageLifePasses) {
            queue.pop_front();
            --count_;
        }
        it = queue.empty() ? queues_.erase(it) : std::next(it);
    }
}

} // namespace dm
