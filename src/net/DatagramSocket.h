// The two seams of the network core: the datagram socket it reads and writes
// (a real UDP socket in the program, a simulated link in tests and benchmarks)
// and the log it writes to. Addresses are IPv4 values in network byte order, as
// the socket interface delivers them; ports are in host order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace dm {

// An IPv4 endpoint: address in network byte order, port in host order.
struct TNetAddress {
    std::uint32_t address = 0;
    std::uint16_t port = 0;
    bool operator==(const TNetAddress&) const = default;
    auto operator<=>(const TNetAddress&) const = default;
};

// The broadcast address 255.255.255.255 (the same in either byte order).
inline constexpr std::uint32_t kBroadcastAddress = 0xFFFFFFFFu;

// The outcome of one non-blocking receive.
enum class TReceiveStatus : std::uint8_t {
    Datagram, // a datagram was read into the buffer
    Empty,    // nothing is waiting
    Dropped,  // a datagram was lost (too large, reset...) and handled; more may wait
};

// A non-blocking datagram socket as the network core uses it.
class IDatagramSocket {
public:
    virtual ~IDatagramSocket() = default;
    // Reads one waiting datagram into buffer; size receives its length.
    // Throws std::exception on a socket failure that is not handled locally.
    virtual TReceiveStatus Receive(TNetAddress& from, std::span<std::uint8_t> buffer, std::size_t& size) = 0;
    // Sends one datagram; throws std::exception when it could not be sent.
    virtual void Send(const TNetAddress& to, std::span<const std::uint8_t> data) = 0;
};

// Where the network core writes its log lines.
class INetLog {
public:
    virtual ~INetLog() = default;
    // A line of the normal log.
    virtual void Write(std::string_view text) = 0;
    // A line of debug group 0..15.
    virtual void Debug(std::string_view text, int group) = 0;
    // Whether debug lines of a group are worth formatting at all (hex dumps are not free).
    virtual bool DebugWanted(int group) const = 0;
};

// A log that keeps nothing (benchmarks, fuzzing).
class TNullNetLog final : public INetLog {
public:
    void Write(std::string_view) override {}
    void Debug(std::string_view, int) override {}
    bool DebugWanted(int) const override { return false; }
};

} // namespace dm
