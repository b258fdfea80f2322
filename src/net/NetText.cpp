// Socket error texts, the errno mapping, dotted addresses and hex dumps; see NetText.h.
#include "net/NetText.h"

#include <cerrno>

namespace dm {

// Only the codes with a case here have a text; any other code, kSockNetUnreach among them, falls
// to the default, e.g. 10051 gives "unknown, code 10051".
std::string SocketErrorText(int code) {
    switch (code) {
    case kSockFault:
        return "program fault";
    case kSockWouldBlock:
        return "need to block";
    case kSockMessageSize:
        return "wrong message size";
    case kSockNetDown:
        return "network down";
    case kSockConnReset:
        return "connection reset";
    case kSockNoBuffers:
        return "no buffer space";
    case kSockShutdown:
        return "shutdown";
    case kSockTimedOut:
        return "timeout";
    case kSockHostUnreach:
        return "host unreacheable";
    case kSockNotStarted:
        return "WSA not initialized";
    default:
        return "unknown, code " + std::to_string(code);
    }
}

int SocketErrorCode(int errnum) {
    switch (errnum) {
    case EINTR:
        return 10004;
    case EBADF:
        return 10009;
    case EACCES:
        return 10013;
    case EFAULT:
        return kSockFault;
    case EINVAL:
        return 10022;
    case EMFILE:
        return 10024;
#if EAGAIN != EWOULDBLOCK
    case EWOULDBLOCK:
#endif
    case EAGAIN:
        return kSockWouldBlock;
    case ENOTSOCK:
        return 10038;
    case EDESTADDRREQ:
        return 10039;
    case EMSGSIZE:
        return kSockMessageSize;
    case EOPNOTSUPP:
        return 10045;
    case EAFNOSUPPORT:
        return 10047;
    case EADDRINUSE:
        return 10048;
    case EADDRNOTAVAIL:
        return 10049;
    case ENETDOWN:
        return kSockNetDown;
    case ENETUNREACH:
        return kSockNetUnreach;
    case ECONNABORTED:
        return 10053;
    // Linux reports a refused earlier datagram as ECONNREFUSED where the
    // original socket library said "connection reset".
    case ECONNREFUSED:
    case ECONNRESET:
        return kSockConnReset;
    case ENOBUFS:
        return kSockNoBuffers;
    case ENOTCONN:
        return 10057;
    case ESHUTDOWN:
        return kSockShutdown;
    case ETIMEDOUT:
        return kSockTimedOut;
    case EHOSTDOWN:
        return 10064;
    case EHOSTUNREACH:
        return kSockHostUnreach;
    // An errno without a counterpart is passed through unchanged, so the result can be either a
    // socket code or a plain errno value.
    default:
        return errnum;
    }
}

std::string AddressText(std::uint32_t address) {
    std::string text;
    for (int i = 0; i < 4; ++i) {
        if (i > 0) text += '.';
        text += std::to_string((address >> (8 * i)) & 0xFF);
    }
    return text;
}

std::string EndpointText(const TNetAddress& endpoint) {
    return AddressText(endpoint.address) + ":" + std::to_string(endpoint.port);
}

std::string HexDump(std::span<const std::uint8_t> bytes, std::size_t maxBytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // count is the smaller of the span size and maxBytes; with maxBytes 0 and a non-empty span the
    // text is just "...".
    const std::size_t count = bytes.size() < maxBytes ? bytes.size() : maxBytes;
    std::string text;
    text.reserve(count * 3 + count / 8 + 4);
    for (std::size_t i = 0; i < count; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
        text += ' ';
        if ((i + 1) % 8 == 0) text += ' ';
        // The break goes only between lines: 20 bytes give 16 on the first line and 4 on the
        // second, while exactly 16 bytes end without a line break.
        if ((i + 1) % 16 == 0 && i + 1 < count) text += '\n';
    }
    if (count < bytes.size()) text += "...";
    return text;
}

// a lands in the lowest byte, the reverse of the order in which AddressText reads them back.
std::uint32_t AddressValue(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
    return static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b) << 8 |
           static_cast<std::uint32_t>(c) << 16 | static_cast<std::uint32_t>(d) << 24;
}

} // namespace dm
