// The readable recipes of the card pictures: one line per card naming its motif (a
// figure for a creature, an emblem for a spell) and a few settings. The reader
// checks only the syntax; the painter knows which motifs and settings exist.
// Relies on nothing but the standard library.
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace dm::art {

// One card's recipe: "Orc Soldier: orc gear=axe tint=red" (a bare word is a flag, "yes").
struct TArtRecipe {
    std::string card;
    std::string motif;
    std::map<std::string, std::string> settings;
    int line = 0;

    // The value of a setting, or fallback when the recipe does not set it.
    std::string Get(std::string_view key, std::string_view fallback = "") const;
    bool Has(std::string_view key) const { return settings.count(std::string(key)) != 0; }
};

// A fault in a recipe file, with its line number in the text.
class TRecipeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads a recipe file: "#" starts a comment, blank lines are skipped, every other line
// is "CARD NAME: MOTIF [KEY=VALUE | FLAG]...". A card named twice is an error.
std::vector<TArtRecipe> ReadArtRecipes(std::string_view text);

} // namespace dm::art
