// The service routines of Structs.h. Numbers are formatted with std::to_chars,
// so no locale ever changes a decimal point.
#include "foundation/Structs.h"

#include "foundation/MyServis.h"

#include <array>
#include <charconv>

namespace dm {
namespace {

// Text and byte helpers: a position-mixing 64-bit hash, power-of-two rounding, a cubic easing
// curve, integer parsing in decimal or hex, hex dumps, byte-size text, a 6-bit character packing
// of bytes, URL encoding, and quoting, splitting and joining of separated lists. The functions
// share no state: ParseInt32 trims with TrimText, SizeText formats through Fixed, JoinText quotes
// through QuoteText, and SplitText reports an unterminated quote through LogDebug.
constexpr char kHexDigits[] = "0123456789ABCDEF";

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Only meaningful for a character IsHexDigit accepts; for '0'..'9' it returns the decimal digit,
// which lets ParseInt32 use it in both bases.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

std::string Fixed(double value, int decimals) {
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::fixed, decimals);
    return {buffer.data(), result.ptr};
}

} // namespace

// Each byte is XORed in at two shifts taken from its 1-based position modulo 56 (first byte at 1
// and 11, second at 4 and 22), so its eight bits never pass bit 62 and nothing is lost off the
// top.
std::uint64_t Hash64(std::span<const std::uint8_t> bytes) {
    // The count enters sign-extended; a span's size always fits the positive range.
    auto hash = static_cast<std::uint64_t>(static_cast<std::int64_t>(bytes.size()));
    std::uint64_t i = 0;
    for (const std::uint8_t byte : bytes) {
        ++i;
        const auto b = static_cast<std::uint64_t>(byte);
        hash ^= b << ((i * i) % 56);
        hash ^= b << ((11 * i) % 56);
    }
    return hash;
}

std::uint64_t Hash64(std::string_view text) {
    return Hash64({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

// Inputs from 256 up start the doubling at 256 to save steps; 0 and 1 give 1, 300 gives 512, and
// exactly 2^31 is returned as is.
std::uint32_t NextPow2(std::uint32_t n) {
    if (n > (1u << 31)) throw EError("NextPow2: no 32-bit power of two holds " + std::to_string(n));
    std::uint32_t result = n >= 256 ? 256 : 1;
    while (result < n) result <<= 1;
    return result;
}

// s runs from 0 at t=0 to 1 at t=1 with a setting how it bends; the cubic in s then gives p3 at
// t=0 and p1 at t=1.
double EaseCurve(double a, double p0, double p1, double p2, double p3, double t) {
    const double s = (2 - 4 * a) * t * t + (4 * a - 1) * t;
    const double m = p0 - p2 - 2 * p1 + 2 * p3;
    return p3 + p2 * s + (p1 - p3 - p2 - m) * s * s + m * s * s * s;
}

// Accepts an optional sign, then "$" or "0x" for hex; a bare sign or prefix, any stray character,
// or a magnitude over 0xFFFFFFFF gives nullopt.
std::optional<std::int32_t> ParseInt32(std::string_view text) {
    text = TrimText(text);
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    bool hex = false;
    if (!text.empty() && text[0] == '$') {
        hex = true;
        text.remove_prefix(1);
    } else if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        hex = true;
        text.remove_prefix(2);
    }
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (hex ? !IsHexDigit(c) : (c < '0' || c > '9')) return std::nullopt;
        value = value * (hex ? 16 : 10) + static_cast<std::uint64_t>(HexValue(c));
        // Checked after every digit, so value never grows past 36 bits and the multiply cannot
        // overflow.
        if (value > 0xFFFFFFFFu) return std::nullopt;
    }
    // Negation and the cast wrap modulo 2^32, so "$FFFFFFFF" and "4294967295" both give -1.
    const auto magnitude = static_cast<std::uint32_t>(value);
    return static_cast<std::int32_t>(negative ? 0u - magnitude : magnitude);
}

std::string UpperCase(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return result;
}

// Every byte up to 32 counts as blank, control characters included; the result views the caller's
// storage.
std::string_view TrimText(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32) text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32) text.remove_suffix(1);
    return text;
}

// Each byte becomes two upper-case hex digits and a space, with an extra space after every 8th
// byte and a newline after every 16th.
std::string HexDump(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve(bytes.size() * 3 + bytes.size() / 8 + 2);
    std::size_t n = 0;
    for (const std::uint8_t b : bytes) {
        ++n;
        out += kHexDigits[b >> 4];
        out += kHexDigits[b & 15];
        out += ' ';
        if (n % 8 == 0) out += ' ';
        if (n % 16 == 0) out += '\n';
    }
    return out;
}

// Below 1000 the count is printed with "b"; otherwise it is divided by 1024 and the decimals
// shrink as the value grows: 1536 gives "1.50K", 150000 gives "146K", and 1000 gives "0.98K". T is
// the last unit, so larger values keep more digits there.
std::string SizeText(std::uint64_t bytes) {
    if (bytes < 1000) return std::to_string(bytes) + "b";
    constexpr char kUnits[] = "KMGT";
    double value = static_cast<double>(bytes) / 1024;
    for (std::size_t unit = 0;; ++unit) {
        const bool last = unit + 1 == sizeof(kUnits) - 1;
        if (value < 10) return Fixed(value, 2) + kUnits[unit];
        if (value < 100) return Fixed(value, 1) + kUnits[unit];
        if (value < 1000 || last) return Fixed(value, 0) + kUnits[unit];
        value /= 1024;
    }
}

// Each character minus 64 supplies 6 bits, highest first, packed into out from bit 0 of each byte
// upward; out is cleared first and bits beyond its end are dropped.
void Decode6Bit(std::string_view text, std::span<std::uint8_t> out) {
    for (std::uint8_t& b : out) b = 0;
    std::size_t bit = 0;
    for (const char c : text) {
        const unsigned value = (static_cast<unsigned char>(c) - 64u) & 63u;
        for (int shift = 5; shift >= 0; --shift, ++bit) {
            if (bit / 8 >= out.size()) return;
            out[bit / 8] = static_cast<std::uint8_t>(out[bit / 8] | (((value >> shift) & 1u) << (bit % 8)));
        }
    }
}

// The inverse of Decode6Bit; the final group is padded with zero bits, so the single byte 0x01
// encodes as "`@".
std::string Encode6Bit(std::span<const std::uint8_t> bytes) {
    const std::size_t bits = bytes.size() * 8;
    std::string out;
    for (std::size_t bit = 0; bit < bits;) {
        unsigned value = 0;
        for (int shift = 5; shift >= 0; --shift, ++bit) {
            if (bit < bits) value |= ((bytes[bit / 8] >> (bit % 8)) & 1u) << shift;
        }
        out += static_cast<char>(64 + value);
    }
    return out;
}

// Spaces become '+'; 'A'..'~' (lower case and some punctuation included), digits and the listed
// marks stay; the rest become %XX, so "a b&" gives "a+b%26".
std::string UrlEncode(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == ' ') {
            out += '+';
        } else if ((u >= 'A' && u <= '~') || (u >= '0' && u <= '9') ||
                   std::string_view("!\"'()*,-.").find(c) != std::string_view::npos) {
            out += c;
        } else {
            out += '%';
            out += kHexDigits[u >> 4];
            out += kHexDigits[u & 15];
        }
    }
    return out;
}

// Quotes when forced, empty, beginning with the quote, or holding a space or tab, and doubles each
// inner quote: say "hi" becomes "say ""hi""".
std::string QuoteText(std::string_view text, bool force, char quote) {
    const bool needed =
        force || text.empty() || text.front() == quote || text.find_first_of(" \t") != std::string_view::npos;
    if (!needed) return std::string(text);
    std::string out(1, quote);
    for (const char c : text) {
        out += c;
        if (c == quote) out += quote;
    }
    out += quote;
    return out;
}

// Text not opening with the quote is returned as is; one trailing quote is dropped if present and
// each doubled quote collapses to one.
std::string UnquoteText(std::string_view text, char quote) {
    if (text.empty() || text.front() != quote) return std::string(text);
    text.remove_prefix(1);
    if (!text.empty() && text.back() == quote) text.remove_suffix(1);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        if (text[i] == quote && i + 1 < text.size() && text[i + 1] == quote) ++i;
    }
    return out;
}

// Leading blanks before an item are skipped; unquoted items run to the next separator with
// trailing blanks cut, so "a,,b" gives "a", "", "b" while a trailing separator adds no empty item.
std::vector<std::string> SplitText(char separator, std::string_view text, char quote) {
    std::vector<std::string> items;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        while (i < n && text[i] != 0 && static_cast<unsigned char>(text[i]) <= 32) ++i;
        if (i >= n) break;
        if (text[i] == quote) {
            const std::size_t start = i;
            std::string item;
            bool closed = false;
            for (++i; i < n; ++i) {
                if (text[i] != quote) {
                    item += text[i];
                } else if (i + 1 < n && text[i + 1] == quote) {
                    item += quote;
                    ++i;
                } else {
                    closed = true;
                    break;
                }
            }
            // Everything from the unterminated quote on is logged and left out of the result.
            if (!closed) {
                LogDebug("Warning! Unterminated string: " + std::string(text.substr(start)));
                break;
            }
            items.push_back(std::move(item));
            i += 2; // the closing quote and the one character after it
        } else {
            std::size_t end = text.find(separator, i);
            if (end == std::string_view::npos) end = n;
            std::string_view item = text.substr(i, end - i);
            while (!item.empty() && static_cast<unsigned char>(item.back()) < 33) item.remove_suffix(1);
            items.emplace_back(item);
            i = end + 1;
        }
    }
    return items;
}

std::string JoinText(std::span<const std::string> items, char separator, char quote) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += separator;
        // Only items holding the separator are forced into quotes; other items go out verbatim.
        if (items[i].find(separator) != std::string::npos) {
            out += QuoteText(items[i], true, quote);
        } else {
            out += items[i];
        }
    }
    return out;
}

} // namespace dm
