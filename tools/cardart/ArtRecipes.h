// The readable recipes of the card pictures: one line per card naming its motif (a
// figure for a creature, an emblem for a spell) and a few settings. The reader
// checks only the syntax; the painter knows which motifs and settings exist.
// Relies on nothing but the standard library.
#pragma once

#include <functional>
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
// Reads the recipe file at path (std::runtime_error when it cannot be read).
std::vector<TArtRecipe> ReadArtRecipeFile(const std::string& path);

// The recipes of names, in that order. Throws TRecipeError for a name without a
// recipe, a recipe that check refuses (check answers the fault for the recipe of
// names[i], "" when it is fine), or a recipe for none of the names (kind says what it
// should name: "card", "portrait").
std::vector<TArtRecipe>
RecipesInOrder(std::vector<TArtRecipe> recipes, const std::vector<std::string>& names,
               const std::function<std::string(const TArtRecipe&, std::size_t i)>& check,
               std::string_view kind);

} // namespace dm::art
