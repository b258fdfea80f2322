// One non-blocking IPv4 UDP socket on POSIX sockets: open and bind, optional
// broadcast, receive one datagram without waiting, send to an address, traffic
// counters. Socket errors are reported with the game's socket error codes and
// texts (see NetText.h). Not thread-safe: the network thread is its only user.
// Relies on foundation/MyServis (log, EError, EWarning).
#pragma once

#include "net/DatagramSocket.h"
#include "net/NetText.h"

#include <cstdint>
#include <span>
#include <string>

namespace dm {

// Owns a file descriptor; closes it when destroyed.
class TSocketFd {
public:
    TSocketFd() = default;
    explicit TSocketFd(int fd) : fd_(fd) {}
    ~TSocketFd() { Close(); }
    TSocketFd(TSocketFd&& other) noexcept : fd_(other.Release()) {}
    TSocketFd& operator=(TSocketFd&& other) noexcept;
    TSocketFd(const TSocketFd&) = delete;
    TSocketFd& operator=(const TSocketFd&) = delete;

    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    int Release();
    void Close();

private:
    int fd_ = -1;
};

class UDPSocket2 final : public IDatagramSocket {
public:
    UDPSocket2() = default;
    ~UDPSocket2() override { Destroy(); }
    UDPSocket2(const UDPSocket2&) = delete;
    UDPSocket2& operator=(const UDPSocket2&) = delete;

    // Stores the arguments and opens the socket (bindAddress in network order, 0 = any).
    // Throws EError with the step that failed.
    void Create(std::uint16_t port, std::uint32_t bindAddress, bool allowBroadcast);
    // (Re)creates, configures and binds the socket.
    void OpenSocket();
    // One waiting datagram: true with size = its length and the sender's address
    // and port; false when none waits (size = 10035) or after a handled error
    // (size = the error code, or 0 after a reset). size holds the capacity on entry.
    bool ReceiveFrom(std::uint32_t& address, std::uint16_t& port, std::int32_t& size,
                     std::span<std::uint8_t> buffer);
    // Sends one datagram; throws EWarning when it was not sent whole.
    void SendTo(std::uint32_t address, std::uint16_t port, std::span<const std::uint8_t> data);
    // Closes the socket.
    void Destroy();

    static std::string ErrorText(int code) { return SocketErrorText(code); }
    static std::string AddressText(std::uint32_t address) { return dm::AddressText(address); }

    // IDatagramSocket, for the network core.
    TReceiveStatus Receive(TNetAddress& from, std::span<std::uint8_t> buffer, std::size_t& size) override;
    void Send(const TNetAddress& to, std::span<const std::uint8_t> data) override;

    // The descriptor, for waiting on it with poll.
    int Handle() const { return socket_.Get(); }
    // The port the socket is bound to (0 when not open).
    std::uint16_t LocalPort() const;
    bool Initialized() const { return initialized_; }

    std::uint64_t PacketsSent() const { return packetsSent_; }
    std::uint64_t PacketsReceived() const { return packetsReceived_; }
    std::uint64_t BytesSent() const { return bytesSent_; }
    std::uint64_t BytesReceived() const { return bytesReceived_; }
    int LastSendError() const { return lastSendError_; }

private:
    void CheckInitialized() const;

    std::uint64_t packetsSent_ = 0;
    std::uint64_t packetsReceived_ = 0;
    std::uint64_t bytesSent_ = 0;
    std::uint64_t bytesReceived_ = 0;
    int lastSendError_ = 0;
    bool initialized_ = false;
    std::uint16_t port_ = 0;
    std::uint32_t bindAddress_ = 0;
    bool allowBroadcast_ = false;
    TSocketFd socket_;
};

} // namespace dm
