// Card painting: pictures, the glow list, description lines, slot glows, swirls.
#include "screens/CardPaint.h"

#include "engine2/TextFonts.h"
#include "engine2/engineTools.h"
#include "platform/Clock.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace dm {
namespace {

// The pointer CardPainter returns; it changes only through SetCardPainter and stays nullptr until
// then.
TCardPainter* gCardPainter = nullptr;

// LoadCardPictures calls its loadingStep after each card id that is a multiple of this, e.g. after
// cards 40, 80 and 120.
constexpr int kPicturesPerLoadingStep = 40;

// One shared part: its file, the square size it is loaded at (used for both width and height), and
// which TFormatClasses member gives its pixel format.
struct TPartFile {
    const char* name;
    int atlas;
    // A member pointer, read as formats_.*format when loading, so the constexpr table names the
    // kind of format and the device's formats_ supplies the value.
    int TFormatClasses::*format;
};
// In the order of TCardPart.
constexpr TPartFile kPartFiles[kCardPartCount] = {
    {"images\\cards\\spellGlow", 512, &TFormatClasses::trueColorAlpha},
    {"images\\cards\\creatGlow", 512, &TFormatClasses::trueColorAlpha},
    {"images\\cards\\spellMask", 256, &TFormatClasses::trueColorAlphaLow},
    {"images\\cards\\creatMask", 256, &TFormatClasses::trueColorAlphaLow},
    {"images\\cards\\ramka", 512, &TFormatClasses::trueColorAlpha},
    {"images\\cards\\unknown", 512, &TFormatClasses::trueColor},
    {"images\\cards\\price", 512, &TFormatClasses::trueColorAlpha},
    {"images\\cards\\premium", 512, &TFormatClasses::trueColorAlpha},
    {"images\\combat\\twirl", 512, &TFormatClasses::trueColorAlpha},
};

// A colour's alpha scaled to level / 12.
std::uint32_t GlowShade(std::uint32_t colour, int level) {
    // Integer scaling of the top byte with the RGB bits kept: for kCardGlowColour 0x90708080
    // (alpha 144) at level 6, 6 x 144 / 12 = 72 gives 0x48708080, and level 12 keeps the full
    // alpha.
    const std::uint32_t alpha = static_cast<std::uint32_t>(level) * (colour >> 24) / kCardGlowLevels;
    return alpha << 24 | (colour & 0xFFFFFF);
}

// Matches the 2 x 6 slotGlows_ array, indexed by player - 1 and slot - 1.
bool ValidSlot(int player, int slot) {
    return player >= 1 && player <= 2 && slot >= 1 && slot <= 6;
}

} // namespace

// Copies the catalogue name without ' ' and '^'; a name such as "Fire Ball" would give
// "images\cards\FireBall".
std::string CardPictureName(CardId card) {
    std::string name = "images\\cards\\";
    for (const char c : CardInfo(card).name)
        if (c != ' ' && c != '^') name += c;
    return name;
}

int SlotGlowPulse(std::uint32_t tickMs) {
    // Halving the tick and taking it mod 256 gives p 0..255 over a 512 ms cycle.
    const int p = static_cast<int>((tickMs / 2) % 256);
    // It rises over p 0..39 (80 ms) from 50 to 50 + 39 x 205 / 40 = 249, then jumps to 255 at p 40
    // and falls over 432 ms to 255 - 215 x 205 / 216 = 51 at p 255.
    return p < 40 ? 50 + p * 205 / 40 : 255 - (p - 40) * 205 / 216;
}

TCardPainter::TCardPainter(TDXPainter8& painter, const TFormatClasses& formats)
    : painter_(painter), formats_(formats) {}

TCardPainter::~TCardPainter() {
    FreePictures();
}

void TCardPainter::FreePictures() {
    // Nothing was loaded (or it was freed already), so there is no manager to free into and the
    // call does nothing.
    if (manager_ == nullptr) return;
    for (TDxManagedTexture*& image : pictures_) {
        if (image != nullptr) manager_->FreeImage(image);
        // Each slot is nulled, so Loaded() turns false and a later call does not free the same
        // texture twice.
        image = nullptr;
    }
    for (TDxManagedTexture*& image : parts_) {
        if (image != nullptr) manager_->FreeImage(image);
        image = nullptr;
    }
    manager_ = nullptr;
}

std::vector<TImageRead> ReadCardPictureFiles() {
    std::vector<TImageRead> files;
    files.reserve(kCardCount);
    // Element card - 1 holds card's file; LoadCardPictures relies on this order.
    for (CardId card = 1; card <= kCardCount; ++card) files.push_back(ReadImageAhead(CardPictureName(card)));
    return files;
}

void TCardPainter::LoadCardPictures(const std::function<void()>& loadingStep,
                                    std::span<const TImageRead> readAhead) {
    // Frees any earlier pictures, then records the manager the new ones go into, so FreePictures
    // later frees into the same one.
    FreePictures();
    manager_ = TextureMan();
    try {
        for (CardId card = 1; card <= kCardCount; ++card) {
            // Creature pictures load without alpha and spells with it, each at 256 x 256.
            const int format = IsCreature(card) ? formats_.trueColor : formats_.trueColorAlpha;
            // readAhead is used only when it holds exactly one file per card; otherwise, including
            // the default empty span, each picture is read from disk here. pictures_ is indexed by
            // card id, so pictures_[0] stays nullptr.
            pictures_[card] = readAhead.size() == kCardCount
                                  ? LoadReadImage(readAhead[card - 1u], 256, 256, format)
                                  : LoadImageFromFile(CardPictureName(card), 256, 256, format);
            // Skipped when no callback was given.
            if (card % kPicturesPerLoadingStep == 0 && loadingStep) loadingStep();
        }
        // Parts load after every picture in TCardPart order, so parts_[0], which Loaded() checks,
        // is set only once all card pictures have loaded.
        for (int i = 0; i < kCardPartCount; ++i) {
            const TPartFile& part = kPartFiles[i];
            parts_[static_cast<std::size_t>(i)] =
                LoadImageFromFile(part.name, part.atlas, part.atlas, formats_.*part.format);
        }
    } catch (...) {
        // Whatever was loaded so far is freed and manager_ reset, leaving the painter not Loaded,
        // before the exception goes on to the caller.
        FreePictures();
        throw;
    }
}

TDxManagedTexture* TCardPainter::Picture(CardId card) const {
    // Card 0 (the back) and ids past kCardCount give nullptr instead of indexing outside
    // pictures_.
    return card >= 1 && card <= kCardCount ? pictures_[card] : nullptr;
}

// ---- cards ----

void TCardPainter::RemoveGlow(std::size_t index) {
    // Swap-remove: the last glow moves into index and the count drops, so list order is not kept;
    // index must be below glowCount_, and the shown callers stop scanning right after.
    glows_[index] = glows_[--glowCount_];
}

// A glow is found by (x, y, kind), so a card painted at a new position starts a new glow; each
// call moves it one level, up while highlighted (at most 12) and down otherwise, so it fades in
// and out over 12 paints.
void TCardPainter::PaintGlow(int x, int y, bool creature, std::uint32_t glowColour) {
    const std::uint8_t kind = creature ? 1 : 0;
    const std::int64_t now = ClockNowMs();
    TCardGlow* used = nullptr;
    for (std::size_t i = 0; i < glowCount_; ++i) {
        TCardGlow& glow = glows_[i];
        if (glow.x != x || glow.y != y || glow.kind != kind) continue;
        // A glow that is raised again keeps the colour it was created with.
        if (glowColour != 0)
            glow.level = static_cast<std::uint8_t>(std::min(kCardGlowLevels, glow.level + 1));
        else if (glow.level > 0)
            --glow.level;
        if (glow.level == 0)
            RemoveGlow(i);
        else
            used = &glow;
        // Only the first matching glow is stepped.
        break;
    }
    // A new glow starts at level 1 only when highlighting and the 40 entries have room; with a
    // full list the highlight is not drawn, and a fading call without an entry paints nothing.
    if (used == nullptr && glowColour != 0 && glowCount_ < glows_.size()) {
        used = &glows_[glowCount_++];
        *used = {x, y, 1, kind, glowColour, now};
    }
    if (used != nullptr) {
        used->lastUse = now;
        const std::uint32_t shade = GlowShade(used->colour, used->level);
        // Each kind has its own part and a rectangle reaching past the card on every side, e.g. a
        // creature's from (x - 19, y - 25) to (x + 105, y + 108).
        if (creature)
            painter_.DrawScaled(x - 19, y - 25, x + 105, y + 108, *Part(TCardPart::CreatGlow), shade);
        else
            painter_.DrawScaled(x - 17, y - 20, x + 102, y + 106, *Part(TCardPart::SpellGlow), shade);
    }
    // Glows of cards no longer painted go, one per call.
    for (std::size_t i = 0; i < glowCount_; ++i) {
        // A glow unpainted for over 100 ms is dropped, one per call; the break is needed because
        // RemoveGlow moved another glow into slot i.
        if (now - glows_[i].lastUse > kCardGlowTimeoutMs) {
            RemoveGlow(i);
            break;
        }
    }
}

void TCardPainter::CentredText(int x, int y, std::uint32_t colour, const std::string& text) {
    // Centred across x by taCentre; y is the text's top.
    painter_.TextOut(x, y, colour, text, taCentre);
}

void TCardPainter::PaintCard(CardId card, int x, int y, int price, int bonus, std::uint8_t alpha,
                             std::int32_t flags, int life, int attack, int cost) {
    // Before loading, Part would return nullptr, so nothing is drawn.
    if (!Loaded()) return;
    if (card == 0) {
        // The back is drawn 2 px up and left, tinted by backSideColor_, with no glow, numbers or
        // price.
        painter_.DrawImage(x - 2, y - 2, *Part(TCardPart::Unknown), backSideColor_);
        return;
    }
    TDxManagedTexture* picture = Picture(card);
    if (picture == nullptr) return; // not a card id
    const bool creature = IsCreature(card);
    // Alpha moved to the top byte; the colours below are added to it, e.g. alpha 128 and 0x808080
    // give 0x80808080.
    const std::uint32_t a = static_cast<std::uint32_t>(alpha) << 24;
    // Only flags exactly equal to kCardHighlighted light the glow: flags 3 (highlighted and
    // dimmed) passes 0, so an existing glow fades. The call runs for every card painted, which
    // also steps and expires glows.
    PaintGlow(x, y, creature, flags == kCardHighlighted ? kCardGlowColour : 0);
    painter_.DrawImage(x, y, *picture, a + 0x808080);
    if ((flags & kCardPremium) != 0) {
        TDxManagedTexture& mark = *Part(TCardPart::Premium);
        // The mark is centred on (x + 42, y + 53) and drawn fully opaque whatever alpha is.
        painter_.DrawImage(x + 42 - mark.width / 2, y + 53 - mark.height / 2, mark, 0xFF808080);
    }
    const std::uint32_t numbers = a + 0xFFFF80;
    // The frame goes over the picture and under the numbers drawn next.
    if (creature) painter_.DrawImage(x - 2, y - 10, *Part(TCardPart::Frame), a + 0x808080);
    painter_.SetFont(kFontCourier);
    if (creature) {
        CentredText(x + 77, y - 6, numbers, std::to_string(cost));
        // A negative attack shows as "?".
        CentredText(x + 9, y + 78, numbers, attack < 0 ? "?" : std::to_string(attack));
        // A one-digit life is centred one pixel further right.
        CentredText(life < 10 ? x + 77 : x + 76, y + 78, numbers, std::to_string(life));
        // Right-aligned at x + 85: red for a negative bonus (to_string gives the minus), green
        // with a "+" for a positive one, nothing for 0.
        if (bonus < 0) painter_.TextOut(x + 85, y + 60, a + 0xEE0000, std::to_string(bonus), taRight);
        if (bonus > 0) painter_.TextOut(x + 85, y + 60, a + 0x00EE00, "+" + std::to_string(bonus), taRight);
    } else {
        CentredText(x + 61, y + 7, numbers, std::to_string(cost));
    }
    // The mask is drawn after the numbers, so it dims them too; the creature mask sits 8 px
    // higher.
    if ((flags & kCardDimmed) != 0) {
        if (creature)
            painter_.DrawImage(x, y - 8, *Part(TCardPart::CreatMask), kCardMaskColour);
        else
            painter_.DrawImage(x, y, *Part(TCardPart::SpellMask), kCardMaskColour);
    }
    if (price != -1) PaintPrice(x, y, creature, price, a);
}

// The label's text is centred on (label x + 22, label y + 11) both ways: text is
// placed by its top, so it goes up by half the font's height.
void TCardPainter::PaintPrice(int x, int y, bool creature, int price, std::uint32_t a) {
    // A creature card at (100, 200) gets its label at (86, 190), with text centred on x 108 and y
    // 201.
    const int lx = creature ? x - 14 : x - 6, ly = creature ? y - 10 : y - 6;
    painter_.DrawImage(lx, ly, *Part(TCardPart::Price), a + 0x808080);
    // Price 0 prints "^Free^" in green with kFont14; other prices print in grey Courier. The font
    // is set before FontHeight so the offset fits the font used.
    if (price == 0) {
        painter_.SetFont(kFont14);
        CentredText(lx + 22, ly + 11 - painter_.FontHeight() / 2, a + 0x20AA20, "^Free^");
    } else {
        painter_.SetFont(kFontCourier);
        CentredText(lx + 22, ly + 11 - painter_.FontHeight() / 2, a + 0x404040, std::to_string(price));
    }
}

// ---- description lines ----

void TCardPainter::PaintDescriptionLine(int x, int y, std::uint32_t colour, std::string_view text, int font) {
    // Each pass prints the text before the first digit in font, then that one digit in
    // kFontDigits, and continues after it: "Deals 3 damage" prints "Deals ", "3", then " damage"
    // when no digit is left.
    while (true) {
        // Set again each pass because the digit step leaves kFontDigits selected.
        painter_.SetFont(font);
        const auto digit = std::find_if(text.begin(), text.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c)) != 0;
        });
        if (digit == text.end()) {
            if (!text.empty()) painter_.TextOut(x, y, colour, text);
            return;
        }
        const std::size_t at = static_cast<std::size_t>(digit - text.begin());
        const std::string_view before = text.substr(0, at);
        int gap = 0;
        // When a digit follows a space or '(', that character's width w is measured as a
        // difference of widths, and a w of 7 or less is padded to 8 px: a 3 px space gives a gap
        // of 5.
        if (at > 0 && (text[at - 1] == ' ' || text[at - 1] == '(')) {
            const int w =
                painter_.TextWidth(before, font) - painter_.TextWidth(before.substr(0, at - 1), font);
            gap = w <= 7 ? 8 - w : 0;
        }
        if (!before.empty()) painter_.TextOut(x, y, colour, before);
        x += painter_.TextWidth(before, font) + gap;
        painter_.SetFont(kFontDigits);
        const std::string_view digitText = text.substr(at, 1);
        painter_.TextOut(x, y, colour, digitText);
        x += painter_.TextWidth(digitText, kFontDigits);
        // Digits in a row, such as "12", come out over two passes; the second has an empty before
        // and no gap, since the character before it is a digit.
        text.remove_prefix(at + 1);
    }
}

// ---- slot glows ----

void TCardPainter::FadeSlotGlows() {
    // Each call lowers every level by 10, not below 0; 255 reaches 0 after 26 calls.
    for (auto& player : slotGlows_)
        for (int& level : player) level = std::max(0, level - 10);
}

void TCardPainter::UpdateSlotGlow(int player, int slot, bool active) {
    if (!ValidSlot(player, slot)) return;
    int& level = slotGlows_[static_cast<std::size_t>(player - 1)][static_cast<std::size_t>(slot - 1)];
    // Active slots move an eighth of the way toward the current pulse (100 with a pulse of 255
    // becomes 119). Inactive slots move an eighth toward 200, settling at 193 through integer
    // division (0 becomes 25), so only FadeSlotGlows brings them down. Both keep the level within
    // 0..255.
    level = active ? (SlotGlowPulse(ClockTick32()) + 7 * level) / 8 : (7 * level + 200) / 8;
}

int TCardPainter::SlotGlow(int player, int slot) const {
    // Slots outside the range read as 0, so PaintSlotGlow draws nothing for them.
    if (!ValidSlot(player, slot)) return 0;
    return slotGlows_[static_cast<std::size_t>(player - 1)][static_cast<std::size_t>(slot - 1)];
}

void TCardPainter::PaintSlotGlow(int x, int y, int player, int slot) {
    const int level = SlotGlow(player, slot);
    if (level == 0 || !Loaded()) return;
    // The creature glow's rectangle, with the level as alpha over the fixed colour 0x8090B0.
    painter_.DrawScaled(x - 19, y - 25, x + 105, y + 108, *Part(TCardPart::CreatGlow),
                        (static_cast<std::uint32_t>(level) << 24) + 0x8090B0);
}

// ---- swirl ----

// Stage 1 lights the card's shape with the twirl: colour 2 x vertex colour x twirl,
// alpha the mask's alpha x the twirl's.
void TCardPainter::PrepareSwirl() {
    painter_.SetLayerOps(1, TStageOp::Modulate2XDiffuse, TStageOp::Modulate);
}

void TCardPainter::PaintSwirl(int x, int y, bool strong) {
    if (!Loaded()) return;
    // The painter turns the layer stages off after every layered draw.
    PrepareSwirl();
    // The angle grows by one radian every 300 ms; adding x + y gives each card position its own
    // phase.
    const double angle = (static_cast<double>(ClockTick32()) + x + y) / 300.0;
    const float cs = static_cast<float>(std::cos(angle)), sn = static_cast<float>(std::sin(angle));
    // u = cos 0.7 (s - 0.5) - sin 0.85 (t - 0.5) + 0.5, v = sin 0.7 (s - 0.5) + cos 0.85 (t - 0.5) + 0.5
    TTextureLayer twirl{Part(TCardPart::Twirl), 0.7f * cs, 0.7f * sn, -0.85f * sn, 0.85f * cs, 0, 0, true};
    // These offsets map the centre (0.5, 0.5) onto itself, so the twirl turns about the card's
    // centre: u at s = t = 0.5 is 0.5 (a + c) + tx = 0.5.
    twirl.tx = 0.5f - 0.5f * (twirl.a + twirl.c);
    twirl.ty = 0.5f - 0.5f * (twirl.b + twirl.d);
    TTextureLayer base{Part(TCardPart::CreatMask)};
    // The creature mask is the base, so the light shows only within the card's shape; strong
    // doubles the vertex alpha from 0x20 to 0x40.
    painter_.DrawLayered(x, y, x + 84, y + 101, strong ? 0x40505030 : 0x20505030, base, &twirl, nullptr);
}

TCardPainter* CardPainter() {
    return gCardPainter;
}

void SetCardPainter(TCardPainter* painter) {
    // Only the pointer is stored; the painter's lifetime stays with the caller.
    gCardPainter = painter;
}

} // namespace dm
