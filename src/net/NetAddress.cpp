// Address texts and name lookups; see NetAddress.h.
#include "net/NetAddress.h"

#include "net/NetText.h"

#include <algorithm>
#include <arpa/inet.h>
#include <charconv>
#include <memory>
#include <netdb.h>
#include <sys/socket.h>

namespace dm {
namespace {

// Empty text does not count as digits, so callers never read an empty port or address part as 0.
bool AllDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Empty text is rejected here as well, so an empty host never reaches the dotted-address path.
bool DigitsAndDots(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

// A decimal number in 0..limit, or -1.
long ParseNumber(std::string_view text, long limit) {
    // Signs, spaces and empty text fail the digit test before conversion. More than ten digits is
    // refused outright. For example, "65536" with limit 65535 gives -1.
    if (!AllDigits(text) || text.size() > 10) return -1;
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value > limit) return -1;
    return value;
}

} // namespace

// Asks getaddrinfo for IPv4 datagram entries only and returns the first AF_INET address as
// sin_addr holds it, in network order. Returns 0 on a lookup failure or when no IPv4 entry exists.
std::uint32_t SystemResolve(const std::string& host) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return 0;
    // Frees the result list on every return path, including the early return from inside the loop.
    const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owner(found, &freeaddrinfo);
    for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
        if (entry->ai_family == AF_INET && entry->ai_addr != nullptr) {
            return reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr;
        }
    }
    return 0;
}

// Examples: "h:7000" gives host "h" and port 7000; ":7000" and "7000" give an empty host
// (broadcast) and port 7000; "h" gives port 0; "h:" and "h:70000" fail. Only the first colon
// splits, so "a:b:c" fails because "b:c" is not digits.
TAddressText SplitAddressText(std::string_view text) {
    TAddressText result;
    std::string_view host = text;
    std::string_view port;
    if (const auto colon = text.find(':'); colon != std::string_view::npos) {
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
    } else if (AllDigits(text)) {
        // A bare number is a port: the peer is found by broadcast.
        host = {};
        port = text;
    }
    if (!port.empty()) {
        const long value = ParseNumber(port, 65535);
        if (value < 0) return result;
        result.port = static_cast<std::uint16_t>(value);
    } else if (text.find(':') != std::string_view::npos) {
        return result; // "host:" has no port to read
    }
    result.host = std::string(host);
    result.ok = true;
    return result;
}

std::uint32_t ParseDottedAddress(std::string_view text) {
    std::uint8_t parts[4];
    std::size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        const std::size_t dot = i < 3 ? text.find('.', start) : text.size();
        if (dot == std::string_view::npos) return 0;
        const long value = ParseNumber(text.substr(start, dot - start), 255);
        if (value < 0) return 0;
        parts[i] = static_cast<std::uint8_t>(value);
        start = dot + 1;
    }
    return AddressValue(parts[0], parts[1], parts[2], parts[3]);
}

// A text made only of digits and dots is always parsed literally and never looked up. So "1.2.3"
// gives address 0 rather than a name lookup. A parse failure gives address 0 and port 0.
TNetAddress ResolveAddressText(std::string_view text, INetLog& log, const TNameResolver& resolver) {
    const TAddressText parts = SplitAddressText(text);
    if (!parts.ok) return {};
    if (parts.host.empty()) return {kBroadcastAddress, parts.port};
    if (DigitsAndDots(parts.host)) {
        const std::uint32_t address = ParseDottedAddress(parts.host);
        return address != 0 ? TNetAddress{address, parts.port} : TNetAddress{};
    }
    log.Write("Resolving host address: " + parts.host);
    // An empty resolver counts as a failed lookup. The port is still returned with address 0.
    const std::uint32_t address = resolver ? resolver(parts.host) : 0;
    log.Write("Resolved IP: " + AddressText(address));
    return {address, parts.port};
}

} // namespace dm
