// Byte layout of the duel records, in the order of their fields.
#include "duel/DuelState.h"

#include <algorithm>
#include <stdexcept>

namespace dm {
namespace {

// Writes the fields in the order summoned, ability used, life, bonus, card. DecodeSlot reads them
// in the same order, and a change to one must be made to the other and to the record sizes.
void EncodeSlot(TByteWriter& out, const TSlot& s) {
    out.U8(s.summonedThisTurn);
    out.U8(s.abilityUsed);
    out.I8(s.life);
    out.I8(s.attackBonus);
    out.U16(s.card);
}

TSlot DecodeSlot(TByteReader& in) {
    TSlot s;
    s.summonedThisTurn = in.U8();
    s.abilityUsed = in.U8();
    s.life = in.I8();
    s.attackBonus = in.I8();
    s.card = in.U16();
    return s;
}

// Copies a finished image into a fixed array; a size that differs is a bug here.
template <std::size_t N>
std::array<std::uint8_t, N> Fixed(const TByteWriter& w) {
    // The image must come out at exactly N bytes. A field added to or dropped from an encoder
    // without changing kPlayerStateSize or kDuelStateSize throws here, instead of returning a
    // shifted image.
    if (w.Size() != N) throw std::logic_error("duel record encoded to the wrong size");
    std::array<std::uint8_t, N> bytes{};
    std::copy(w.Data().begin(), w.Data().end(), bytes.begin());
    return bytes;
}

} // namespace

void EncodePlayerState(TByteWriter& out, const TPlayerState& p) {
    out.I32(p.life);
    out.I16(p.mana);
    out.I16(p.power);
    for (const TSlot& s : p.slots) EncodeSlot(out, s);
    out.U8(p.deckCount);
    out.U8(p.handCount);
    // Every hand entry is written, not only the first handCount, so the record keeps one size
    // whatever the hand holds.
    for (const CardId c : p.hand) out.U16(c);
    EncodeDeck(out, p.deck);
}

TPlayerState DecodePlayerState(TByteReader& in) {
    TPlayerState p;
    p.life = in.I32();
    p.mana = in.I16();
    p.power = in.I16();
    for (TSlot& s : p.slots) s = DecodeSlot(in);
    p.deckCount = in.U8();
    p.handCount = in.U8();
    for (CardId& c : p.hand) c = in.U16();
    p.deck = DecodeDeck(in);
    return p;
}

// Both players come first, in array order, then the duel's own values. The reserved bytes and the
// selection, hover and hand-animation fields are part of the image too.
void EncodeDuelState(TByteWriter& out, const TDuelState& s) {
    for (const TPlayerState& p : s.players) EncodePlayerState(out, p);
    out.U8(s.current);
    out.Bytes(s.reserved);
    out.U8(s.winner);
    out.U8(s.sacrificedThisTurn);
    for (const std::int16_t v : s.uiSelection) out.I16(v);
    out.I16(s.target);
    out.U16(s.hoveredLogItem);
    out.I8(s.hoveredSlot);
    out.U8(s.ritualsThisTurn);
    out.U8(s.handAnimIndex);
    out.U8(s.airWaterSpellsThisTurn);
    out.U8(s.aiCardsDrawn);
    out.U8(s.turnNumber);
}

// Reads exactly what EncodeDuelState writes, in the same order.
TDuelState DecodeDuelState(TByteReader& in) {
    TDuelState s;
    for (TPlayerState& p : s.players) p = DecodePlayerState(in);
    s.current = in.U8();
    in.Bytes(s.reserved);
    s.winner = in.U8();
    s.sacrificedThisTurn = in.U8();
    for (std::int16_t& v : s.uiSelection) v = in.I16();
    s.target = in.I16();
    s.hoveredLogItem = in.U16();
    s.hoveredSlot = in.I8();
    s.ritualsThisTurn = in.U8();
    s.handAnimIndex = in.U8();
    s.airWaterSpellsThisTurn = in.U8();
    s.aiCardsDrawn = in.U8();
    s.turnNumber = in.U8();
    return s;
}

// Writes name, deck list, reserved byte, deck kind, controller and face, in that order;
// DecodePlayerInfo must read them in the same order.
void EncodePlayerInfo(TByteWriter& out, const TPlayerInfo& info) {
    out.Short(info.name);
    EncodeDeck(out, info.deck);
    out.U8(info.reserved);
    out.I32(info.deckKind);
    out.I32(info.controller);
    out.I32(info.face);
}

TPlayerInfo DecodePlayerInfo(TByteReader& in) {
    TPlayerInfo info;
    in.Short(info.name);
    info.deck = DecodeDeck(in);
    info.reserved = in.U8();
    info.deckKind = in.I32();
    info.controller = in.I32();
    info.face = in.I32();
    return info;
}

TPlayerBytes PlayerBytes(const TPlayerState& player) {
    // The writer is built with the expected size, and Fixed checks the result against that size.
    TByteWriter w(kPlayerStateSize);
    EncodePlayerState(w, player);
    return Fixed<kPlayerStateSize>(w);
}

TDuelStateBytes DuelStateBytes(const TDuelState& state) {
    TByteWriter w(kDuelStateSize);
    EncodeDuelState(w, state);
    return Fixed<kDuelStateSize>(w);
}

} // namespace dm
