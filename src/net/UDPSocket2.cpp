// The UDP socket on POSIX sockets; see UDPSocket2.h. Linux cuts a datagram
// that does not fit the buffer without a word, so receives ask for its real
// length (MSG_TRUNC) and drop it as the original socket library did.
#include "net/UDPSocket2.h"

#include "foundation/MyServis.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace dm {

// Without the self check, self-assignment would close the descriptor and then take back -1 from
// Release.
TSocketFd& TSocketFd::operator=(TSocketFd&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = other.Release();
    }
    return *this;
}

// Gives up ownership without closing; whoever takes the returned descriptor must close it.
int TSocketFd::Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void TSocketFd::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void UDPSocket2::CheckInitialized() const {
    if (!initialized_) throw EError("UDP2: not initialized!");
}

void UDPSocket2::Create(std::uint16_t port, std::uint32_t bindAddress, bool allowBroadcast) {
    // initialized_ is set first because OpenSocket checks it; port 0 leaves the choice of port to
    // the system.
    initialized_ = true;
    port_ = port;
    bindAddress_ = bindAddress;
    allowBroadcast_ = allowBroadcast;
    OpenSocket();
}

void UDPSocket2::OpenSocket() {
    CheckInitialized();
    socket_.Close();
    // fd closes the new descriptor on any throw below, and socket_ takes it only after every step
    // has succeeded; socket_ is already closed here, so a failure leaves no open socket.
    TSocketFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!fd.Valid()) throw EError("UDP2: Cannot create socket");
    const int flags = ::fcntl(fd.Get(), F_GETFL, 0);
    // Non-blocking, so an empty queue makes recvfrom fail with EAGAIN, which ReceiveFrom reports
    // as kSockWouldBlock instead of waiting.
    if (flags < 0 || ::fcntl(fd.Get(), F_SETFL, flags | O_NONBLOCK) != 0) {
        throw EError("UDP2: Cannot make non-blocking socket");
    }
    if (allowBroadcast_) {
        const int on = 1;
        if (::setsockopt(fd.Get(), SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
            throw EError("UDP2: Cannot allow broadcast");
        }
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port_);
    local.sin_addr.s_addr = bindAddress_;
    if (::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        throw EError("UDP: Bind failed");
    }
    socket_ = std::move(fd);
    // A socket opened again after a reset keeps the port the system gave it first.
    if (port_ == 0) port_ = LocalPort();
    LogDebug("UDP2: Socket initialized, port: " + std::to_string(port_), 0);
}

std::uint16_t UDPSocket2::LocalPort() const {
    if (!socket_.Valid()) return 0;
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (::getsockname(socket_.Get(), reinterpret_cast<sockaddr*>(&local), &length) != 0) return 0;
    return ntohs(local.sin_port);
}

bool UDPSocket2::ReceiveFrom(std::uint32_t& address, std::uint16_t& port, std::int32_t& size,
                             std::span<std::uint8_t> buffer) {
    CheckInitialized();
    // size on entry caps the capacity when it is positive and below the buffer size; on return it
    // holds the byte count, an error code, or 0.
    const std::size_t capacity = size > 0 && static_cast<std::size_t>(size) < buffer.size()
                                     ? static_cast<std::size_t>(size)
                                     : buffer.size();
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    // With MSG_TRUNC the return value is the datagram's full length even when only capacity bytes
    // were copied, which the size check after the error branch relies on.
    const ssize_t got = ::recvfrom(socket_.Get(), buffer.data(), capacity, MSG_TRUNC,
                                   reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (got < 0) {
        // An interrupted call is treated like an empty queue rather than as an error.
        const int code = errno == EINTR ? kSockWouldBlock : SocketErrorCode(errno);
        size = code;
        switch (code) {
        case kSockWouldBlock:
            return false;
        case kSockMessageSize:
            LogDebug("Packet too large, buffer size was " + std::to_string(capacity), 0);
            return false;
        case kSockConnReset:
            LogWrite("UDP2: ECONNRESET");
            // size is set back to 0 after the reopen, so Receive reports Dropped rather than
            // Empty.
            OpenSocket();
            size = 0;
            return false;
        default:
            throw EError("UDP2: error on receive - " + ErrorText(code));
        }
    }
    // Example: capacity 16500 and a 20000-byte datagram give got 20000, so the datagram is dropped
    // and size becomes kSockMessageSize.
    if (static_cast<std::size_t>(got) > capacity) {
        LogDebug("Packet too large, buffer size was " + std::to_string(capacity), 0);
        size = kSockMessageSize;
        return false;
    }
    if (got == 0) { // an empty datagram carries nothing to handle
        size = 0;
        return false;
    }
    address = from.sin_addr.s_addr;
    port = ntohs(from.sin_port);
    size = static_cast<std::int32_t>(got);
    // The counters grow only for datagrams handed to the caller.
    packetsReceived_ += 1;
    bytesReceived_ += static_cast<std::uint64_t>(got);
    return true;
}

void UDPSocket2::SendTo(std::uint32_t address, std::uint16_t port, std::span<const std::uint8_t> data) {
    CheckInitialized();
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = address;
    // MSG_NOSIGNAL keeps a failing send from raising SIGPIPE.
    const ssize_t sent = ::sendto(socket_.Get(), data.data(), data.size(), MSG_NOSIGNAL,
                                  reinterpret_cast<const sockaddr*>(&to), sizeof to);
    if (sent < 0) {
        const int code = SocketErrorCode(errno);
        lastSendError_ = code;
        // The socket is reopened before the warning is thrown, so the next call uses the fresh
        // one, while lastSendError_ keeps the code.
        if (code == kSockConnReset) OpenSocket();
        throw EWarning("UDP2: sending error - " + ErrorText(code));
    }
    if (static_cast<std::size_t>(sent) < data.size()) throw EWarning("UDP2: data was not sent");
    packetsSent_ += 1;
    bytesSent_ += data.size();
}

void UDPSocket2::Destroy() {
    // Repeat calls do nothing; afterwards every call that checks initialization throws until
    // Create runs again.
    if (!initialized_) return;
    socket_.Close();
    initialized_ = false;
}

TReceiveStatus UDPSocket2::Receive(TNetAddress& from, std::span<std::uint8_t> buffer, std::size_t& size) {
    // The buffer size goes in as the cap, so the whole buffer can be filled.
    std::int32_t got = static_cast<std::int32_t>(buffer.size());
    if (ReceiveFrom(from.address, from.port, got, buffer)) {
        size = static_cast<std::size_t>(got);
        return TReceiveStatus::Datagram;
    }
    // Every failure except would-block, such as an oversized or empty datagram or a reset, is
    // reported as Dropped.
    return got == kSockWouldBlock ? TReceiveStatus::Empty : TReceiveStatus::Dropped;
}

void UDPSocket2::Send(const TNetAddress& to, std::span<const std::uint8_t> data) {
    SendTo(to.address, to.port, data);
}

} // namespace dm
