// The player's words for every card: the effect and ability texts from which the
// catalogue composes each card's marked description. Each text is one translation
// key; "~" inside it is a line break.
#pragma once

#include "duel/CardCatalogue.h"

#include <string>
#include <string_view>

namespace dm {

// The texts of one card beyond its numbers.
struct TCardText {
    std::string_view attack;  // replaces "^Attack^ N" for attacks given by a rule
    std::string_view effect;  // what the card does (spell, summoning, passive rules)
    std::string_view ability; // what the ability does; empty when it has none
};

// The texts of a card; ids without a card give empty texts.
const TCardText& CardText(CardId id);

// The full description of a card from its numbers and texts:
// "^Fire creature^, ^cost^ 1~^Attack^ 4, ^life^ 9~^When ... owner^."
std::string ComposeDescription(const TCardInfo& card, const TCardText& text);

} // namespace dm
