// Turns an address text ("host", "host:port", "a.b.c.d:port", ":port", "port")
// into an IPv4 address and a port. Name lookups go through a resolver that
// callers may replace (tests never touch the system's name service).
// Relies on the log seam of DatagramSocket.h.
#pragma once

#include "net/DatagramSocket.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace dm {

// Looks up a host name; returns its first IPv4 address (network order) or 0.
using TNameResolver = std::function<std::uint32_t(const std::string& host)>;

// The system's resolver (getaddrinfo, IPv4 only).
std::uint32_t SystemResolve(const std::string& host);

// The parts of an address text before any lookup.
struct TAddressText {
    bool ok = false;  // false: the text does not parse (address and port are then 0)
    std::string host; // empty: broadcast
    std::uint16_t port = 0;
};

// Splits an address text. A part after ":" is the port; a text of digits only is
// a port alone; anything else is a host name or a dotted address.
TAddressText SplitAddressText(std::string_view text);

// The value of a dotted address "a.b.c.d" (each part 0..255), or 0 when it is not one.
std::uint32_t ParseDottedAddress(std::string_view text);

// Resolves an address text: address 0 means failure, 255.255.255.255 broadcast
// (an empty host). The port is 0 when the text has none.
TNetAddress ResolveAddressText(std::string_view text, INetLog& log,
                               const TNameResolver& resolver = SystemResolve);

} // namespace dm
