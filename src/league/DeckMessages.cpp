// Encoding and checked decoding of the deck family of server messages.
#include "league/DeckMessages.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace dm {
namespace {

// Type byte, 4-byte id, name field of capacity plus one, and the entries must make up the 221-byte
// message, which leaves 200 bytes for the entries.
constexpr std::size_t kEntriesSize = kDeckEntries * kDeckEntrySize;
static_assert(1 + 4 + (kServerDeckNameCapacity + 1) + kEntriesSize == kDeckCardsMessageSize);

// Five bytes: the type, then the id little-endian; type 81 with id 7 gives 81, 7, 0, 0, 0.
std::vector<std::uint8_t> IdMessage(std::uint8_t type, std::int32_t id) {
    TByteWriter out(5);
    out.U8(type);
    out.I32(id);
    return out.Take();
}

// The mismatch is reported at offset 0 and names both types.
void ExpectType(TByteReader& in, std::uint8_t type) {
    const std::uint8_t got = in.U8();
    if (got != type) in.Fail(0, "message type " + std::to_string(got) + ", expected " + std::to_string(type));
}

// A whole decimal number of the given type, or nothing.
template <typename T>
std::optional<T> ParseNumber(std::string_view text) {
    // The whole text must be consumed. Signs other than '-' on signed types, blanks and
    // out-of-range values give nothing; "70000" is no uint16_t.
    T value{};
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc{} || ptr != end) return std::nullopt;
    return value;
}

// Empty parts are kept: "a\0b\0" gives "a", "b" and "", and an empty text gives one empty part.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == separator) {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

// Anything but exactly three valid fields yields the placeholder {0, "error", 0}, so the record
// keeps its place in the list. Names are cut to 32 characters.
TServerDeckRecord ParseRecord(std::string_view text) {
    const std::vector<std::string_view> fields = Split(text, '\x01');
    if (fields.size() == 3) {
        const auto id = ParseNumber<std::int32_t>(fields[0]);
        const auto price = ParseNumber<std::uint16_t>(fields[2]);
        if (id && price) return {*id, std::string(fields[1].substr(0, kServerListNameCapacity)), *price};
    }
    return {0, "error", 0};
}

} // namespace

std::vector<std::uint8_t> EncodeDeckListRequest() {
    return {kMsgDeckList};
}

std::vector<std::uint8_t> EncodeDeckCardsRequest(std::int32_t id) {
    return IdMessage(kMsgDeckCards, id);
}

std::vector<std::uint8_t> EncodeDeckDelete(std::int32_t id) {
    return IdMessage(kMsgDeckDelete, id);
}

std::vector<std::uint8_t> EncodeDeckStore(std::int32_t id, const TDeck& deck) {
    // The capacity is the fixed 221 bytes. Each entry is written as card then copies, in entry
    // order.
    TByteWriter out(kDeckCardsMessageSize);
    out.U8(kMsgDeckStore);
    out.I32(id);
    out.ShortText(deck.name.View(), kServerDeckNameCapacity);
    for (const TDeckEntry& e : deck.entries) {
        out.U16(e.card);
        out.U16(e.copies);
    }
    return out.Take();
}

TServerDeckList DecodeDeckListMessage(std::span<const std::uint8_t> message) {
    TByteReader in(message, "deck list message");
    ExpectType(in, kMsgDeckList);
    TServerDeckList list;
    list.mentalPower = in.U16();
    const auto rest = in.Take(in.Remaining());
    const std::string_view text(reinterpret_cast<const char*>(rest.data()), rest.size());
    // Only one trailing empty part is dropped. An empty rest gives no records, while "…\0\0"
    // leaves an empty record that parses as "error".
    std::vector<std::string_view> records = Split(text, '\0');
    // The list ends with a separator or with nothing at all.
    if (!records.empty() && records.back().empty()) records.pop_back();
    for (const std::string_view record : records) list.records.push_back(ParseRecord(record));
    return list;
}

TServerDeck DecodeDeckCardsMessage(std::span<const std::uint8_t> message) {
    TByteReader in(message, "deck message");
    // Any size other than 221 is refused before a field is read.
    if (message.size() != kDeckCardsMessageSize) {
        in.Fail(0, "size " + std::to_string(message.size()) + ", expected " +
                       std::to_string(kDeckCardsMessageSize));
    }
    ExpectType(in, kMsgDeckCards);
    TServerDeck out;
    out.id = in.I32();
    out.deck.name.Set(in.ShortText(kServerDeckNameCapacity));
    for (TDeckEntry& e : out.deck.entries) {
        e.card = in.U16();
        e.copies = in.U16();
    }
    // Offset 21 (1 + 4 + 16) is where the entries begin.
    if (std::string problem = CheckStoredDeck(out.deck); !problem.empty()) in.Fail(21, problem);
    return out;
}

std::uint16_t DecodeMentalPowerMessage(std::span<const std::uint8_t> message) {
    TByteReader in(message, "mental power message");
    // Longer messages are accepted and their extra bytes ignored. The value sits at offset 4,
    // after the type and three skipped bytes.
    if (message.size() < kMentalPowerMessageSize) {
        in.Fail(0, "size " + std::to_string(message.size()) + ", expected 6");
    }
    ExpectType(in, kMsgMentalPower);
    in.Skip(3);
    return in.U16();
}

void ApplyServerDeckList(TDeckList& list, TServerDecks& server, const TDeckList& onlineDefaults,
                         const TServerDeckList& received) {
    // Built in locals and assigned at the end, so list and server change together. The default
    // slots of prices keep the values a fresh TServerDecks has.
    TDeckList rebuilt;
    TServerDecks prices;
    // The count of defaults is clamped to 0..kDeckListLimit. With 10 defaults and a limit of 50,
    // at most 40 server records fit, and server record k lands at index 10 + k in all three
    // arrays.
    const int defaults = std::clamp(onlineDefaults.count, 0, kDeckListLimit);
    rebuilt.count = rebuilt.defaults = defaults;
    std::copy_n(onlineDefaults.decks.begin(), defaults, rebuilt.decks.begin());
    for (const TServerDeckRecord& record : received.records) {
        if (rebuilt.count >= kDeckListLimit) break;
        ++rebuilt.count;
        const auto at = static_cast<std::size_t>(rebuilt.count - 1);
        rebuilt.decks[at].name.Set(record.name);
        prices.ids[at] = record.id;
        prices.prices[at] = record.price;
    }
    list = rebuilt;
    server = prices;
}

std::string MentalPowerTitle(std::uint16_t mentalPower) {
    // Only the label is marked, so Translate changes it while the number and "+200" stay as
    // written.
    return "^Your mental power:^ " + std::to_string(mentalPower) + "+200";
}

// Each record is written as id, name and price separated by byte 1, then ended by byte 0, which
// DecodeDeckListMessage reads back.
std::vector<std::uint8_t> EncodeDeckListMessage(const TServerDeckList& list) {
    TByteWriter out;
    out.U8(kMsgDeckList);
    out.U16(list.mentalPower);
    for (const TServerDeckRecord& record : list.records) {
        const std::string text =
            std::to_string(record.id) + '\x01' + record.name + '\x01' + std::to_string(record.price);
        out.Bytes({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
        out.U8(0);
    }
    return out.Take();
}

} // namespace dm
