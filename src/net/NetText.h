// Texts of the network layer: the socket error codes and their fixed texts
// (the codes keep the numbering of the socket library the game was first
// written for, so that logs and messages read the same), the mapping of POSIX
// errno values onto those codes, dotted addresses and hex dumps. No state.
#pragma once

#include "net/DatagramSocket.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace dm {

// Socket error codes as the game reports them.
inline constexpr int kSockFault = 10014;       // "program fault"
inline constexpr int kSockWouldBlock = 10035;  // "need to block"
inline constexpr int kSockMessageSize = 10040; // "wrong message size"
inline constexpr int kSockNetDown = 10050;     // "network down"
inline constexpr int kSockNetUnreach = 10051;  // no fixed text
inline constexpr int kSockConnReset = 10054;   // "connection reset"
inline constexpr int kSockNoBuffers = 10055;   // "no buffer space"
inline constexpr int kSockShutdown = 10058;    // "shutdown"
inline constexpr int kSockTimedOut = 10060;    // "timeout"
inline constexpr int kSockHostUnreach = 10065; // "host unreacheable"
inline constexpr int kSockNotStarted = 10093;  // "WSA not initialized"

// The short text of a socket error code ("unknown, code N" for codes without one).
std::string SocketErrorText(int code);

// The socket error code of a POSIX errno value; values without a counterpart
// are returned unchanged.
int SocketErrorCode(int errnum);

// The four bytes of an address value from the lowest to the highest, in decimal,
// joined by "." (for a value in network byte order: the usual dotted form).
std::string AddressText(std::uint32_t address);

// "a.b.c.d:port".
std::string EndpointText(const TNetAddress& endpoint);

// Each byte as two upper-case hex digits and a blank, one more blank after every
// 8th byte, a line break after every 16th; at most maxBytes bytes, then "...".
std::string HexDump(std::span<const std::uint8_t> bytes, std::size_t maxBytes = 64);

// The address value of the dotted text a.b.c.d (network byte order).
std::uint32_t AddressValue(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d);

} // namespace dm
