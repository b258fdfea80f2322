// Card painting: the one routine every screen paints a card with (picture, frame
// and numbers, price label, attack bonus, a highlight glow that fades in and out,
// the dimming mask and the online-only mark), a card description line with its
// digits in the digit font, the pulsing glows of the combat screen's creature
// slots, and the swirling light over a creature. It holds the card pictures and
// the shared card parts, loaded once at start-up, the glow list and the slot
// glows. Used on the render thread only (under the caller's drawing lock).
// Relies on engine2 (painter, texture manager, image loading, fonts), the card
// catalogue (names, which cards are creatures) and platform/Clock (tick counts).
#pragma once

#include "duel/CardCatalogue.h"
#include "engine2/DxImages8.h"
#include "engine2/Painter8.h"
#include "engine2/engineTools.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dm {

// Flags of PaintCard.
enum : std::int32_t {
    kCardHighlighted = 1, // the glow; shown only when the flags are exactly this
    kCardDimmed = 2,      // the mask over the card
    kCardPremium = 16,    // the online-only mark
};

inline constexpr int kMaxCardGlows = 40;
inline constexpr int kCardGlowLevels = 12;
inline constexpr std::uint32_t kCardGlowColour = 0x90708080;
inline constexpr std::int64_t kCardGlowTimeoutMs = 100;
inline constexpr std::uint32_t kCardMaskColour = 0xA0FFFFFF;

// The shared pictures loaded after the cards.
enum class TCardPart { SpellGlow, CreatGlow, SpellMask, CreatMask, Frame, Unknown, Price, Premium, Twirl };
inline constexpr int kCardPartCount = 9;

// One highlight glow: the card position it belongs to, its level 0..12, the kind
// (1 creature, 0 spell), its colour and when it was last painted (ClockNowMs).
struct TCardGlow {
    std::int32_t x = 0, y = 0;
    std::uint8_t level = 0;
    std::uint8_t kind = 0;
    std::uint32_t colour = 0;
    std::int64_t lastUse = 0;
};

// The picture file of a card: its name without blanks and "^", in "images\cards\".
std::string CardPictureName(CardId card);
// The files of the 224 card pictures in card order, read ahead on any thread (slow disks
// and the graphics' start need not wait for each other).
std::vector<TImageRead> ReadCardPictureFiles();

// The pulse of an active creature slot at a tick count: a 512 ms cycle rising
// quickly from 50 to 255 and falling slowly back.
int SlotGlowPulse(std::uint32_t tickMs);

class TCardPainter {
public:
    // formats: the pixel formats the device offers for each kind of picture.
    TCardPainter(TDXPainter8& painter, const TFormatClasses& formats);
    ~TCardPainter();
    TCardPainter(const TCardPainter&) = delete;
    TCardPainter& operator=(const TCardPainter&) = delete;

    // Loads the 224 card pictures, then the shared parts, into the process-wide
    // texture manager; calls loadingStep after every 40th card picture. A missing
    // picture throws EError, as every failed load during start-up. readAhead, when
    // given, holds the card pictures' files from ReadCardPictureFiles.
    void LoadCardPictures(const std::function<void()>& loadingStep = {},
                          std::span<const TImageRead> readAhead = {});
    bool Loaded() const { return parts_[0] != nullptr; }

    // Paints a card with its top-left at (x, y); card 0 is the card back. price -1
    // shows no label, bonus 0 no attack change; alpha 0..255 fades the card.
    void PaintCard(CardId card, int x, int y, int price, int bonus, std::uint8_t alpha, std::int32_t flags,
                   int life, int attack, int cost);
    // Prints one description line left-aligned in `font`, its digits in the digit font.
    void PaintDescriptionLine(int x, int y, std::uint32_t colour, std::string_view text, int font);

    // The creature slots' glows, player 1..2, slot 1..6 (others are ignored).
    void FadeSlotGlows();
    void UpdateSlotGlow(int player, int slot, bool active);
    void PaintSlotGlow(int x, int y, int player, int slot);
    int SlotGlow(int player, int slot) const;

    // Sets the layer stages up for swirls; the caller calls the painter's Restore after them.
    void PrepareSwirl();
    // The light turning over a creature card at (x, y), stronger when strong.
    void PaintSwirl(int x, int y, bool strong);

    // The colour the card back is drawn in (the combat screen's setting).
    std::uint32_t BackSideColor() const { return backSideColor_; }
    void SetBackSideColor(std::uint32_t colour) { backSideColor_ = colour; }

    // The glows in the list, in list order.
    std::span<const TCardGlow> Glows() const { return {glows_.data(), glowCount_}; }
    // A loaded picture (nullptr before loading or for ids outside 1..224).
    TDxManagedTexture* Picture(CardId card) const;
    TDxManagedTexture* Part(TCardPart part) const { return parts_[static_cast<std::size_t>(part)]; }

private:
    // Steps the glow of a card at (x, y) and paints it while it is in use.
    void PaintGlow(int x, int y, bool creature, std::uint32_t glowColour);
    void RemoveGlow(std::size_t index);
    void PaintPrice(int x, int y, bool creature, int price, std::uint32_t a);
    void CentredText(int x, int y, std::uint32_t colour, const std::string& text);
    void FreePictures();

    TDXPainter8& painter_;
    TFormatClasses formats_;
    TDxTextureMan* manager_ = nullptr; // where the pictures were loaded
    std::array<TDxManagedTexture*, kCardCount + 1> pictures_{};
    std::array<TDxManagedTexture*, kCardPartCount> parts_{};
    std::array<TCardGlow, kMaxCardGlows> glows_{};
    std::size_t glowCount_ = 0;
    std::array<std::array<int, 6>, 2> slotGlows_{};
    std::uint32_t backSideColor_ = 0xFF808080;
};

// The game's card painter (nullptr until the pictures are loaded at start-up).
TCardPainter* CardPainter();
void SetCardPainter(TCardPainter* painter);

} // namespace dm
