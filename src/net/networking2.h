// The reliable connection layer as the program uses it: reliable, ordered,
// message-oriented connections over UDP. One network thread ("Netwrk2") owns
// the socket and runs the network core (NetCore.h) in passes of about 10 ms;
// the connection table and the core are guarded by the named section
// "Netwrk2", which is never held while events are signalled, so event handlers
// may call Send, Connect or Disconnect. Events (tags are handles, never
// pointers):
//   "NET\Conn\Connected", "NET\Conn\ConnectionRejected",
//   "Net\Conn\ConnectionClosed", "NET\Conn\ConnectionBroken" (tag: the connection),
//   "NET\Conn\UserMsg" (tag: the connection, whose new messages wait for
//   TakeMessage: one event may stand for many messages),
//   "Net\Error\" + text (tag 0).
// Relies on foundation (log, sections, threads, events) and platform/Clock.
#pragma once

#include "net/NetCore.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace dm {

// Starts the network thread on port (reference-counted: only the first call
// starts it). When the port is taken the thread binds port + 100. bindAddress
// (network order) 0 listens on every interface.
void NetStart(std::uint16_t port, std::uint32_t bindAddress = 0);
// Undoes one NetStart; the last one stops the thread and returns once it has ended
// (called from the network thread's own event handlers it returns at once, and
// the thread ends after the handler). Both may be called from any thread.
void NetStop();
// The port of the running thread's socket; 0 until it is open.
std::uint16_t NetLocalPort();

// Resolves "host", "host:port", "a.b.c.d[:port]", ":port" or "port": address 0
// means failure, 255.255.255.255 broadcast; port 0 when the text has none.
void ResolveAddress(std::string_view text, std::uint32_t& address, std::uint16_t& port);

// One connection. Objects live in a handle table until Destroy (or a
// Disconnect that frees them); event tags are their handles.
class TConnection {
    struct TKey {};

public:
    explicit TConnection(TKey) {}

    // Registers a new idle connection; throws EError "NET: too many connections" past 4000.
    static std::shared_ptr<TConnection> Create(bool accepting);
    // The connection of an event tag, or nullptr when it is stale.
    static std::shared_ptr<TConnection> FromTag(std::int32_t tag);

    // The handle that event tags carry.
    std::int32_t Tag() const { return tag_; }
    std::int32_t SessionId() const { return sessionId_; }

    // Frees the connection at once.
    void Destroy();
    // Waits for an incoming request; force ends an established connection first.
    void Accept(bool force);
    // Sends a request to address:port (address 0: broadcast) once; ignored while connected.
    void Connect(std::uint32_t address, std::uint16_t port);
    // Ends the connection; free destroys the object once the disconnect is sent.
    void Disconnect(bool free);
    // Queues one message. Throws EWarning "Can't send data: not connected ..." when not connected.
    void Send(std::span<const std::uint8_t> data, std::int64_t delayMs);

    bool Connected() const;
    // The current state, or nothing once the connection is destroyed.
    std::optional<TConnectionInfo> Info() const;

private:
    std::int32_t tag_ = 0;
    std::int32_t sessionId_ = 0;
};

// Takes the oldest unread message of a connection (the tag of "NET\Conn\UserMsg");
// nullptr when none waits. Messages nobody takes are freed after about 15 seconds.
std::shared_ptr<const TNetMessage> TakeMessage(std::int32_t connection);
// TakeMessage as bytes: copies the message and returns its length; -1 when none waits.
int GetMessageData(std::int32_t connection, std::vector<std::uint8_t>& bytes);

} // namespace dm
