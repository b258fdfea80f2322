// Reading the card-picture recipes (see ArtRecipes.h).
#include "ArtRecipes.h"

#include <fstream>
#include <set>
#include <sstream>

namespace dm::art {
namespace {

// Carriage returns count as blanks, so CRLF files read like LF files; a line of only blanks gives
// "".
std::string Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return std::string(text.substr(first, last - first + 1));
}

// Never returns, so callers need no code after a failed check.
[[noreturn]] void Fail(int line, const std::string& what) {
    throw TRecipeError("line " + std::to_string(line) + ": " + what);
}

} // namespace

// Returns a copy; an unset key yields fallback, even when fallback is empty.
std::string TArtRecipe::Get(std::string_view key, std::string_view fallback) const {
    const auto it = settings.find(std::string(key));
    return it == settings.end() ? std::string(fallback) : it->second;
}

std::vector<TArtRecipe> ReadArtRecipes(std::string_view text) {
    std::vector<TArtRecipe> recipes;
    std::set<std::string> names;
    std::istringstream lines{std::string(text)};
    std::string raw;
    // number counts every line, comments and blanks included, so error line numbers match the
    // file.
    for (int number = 1; std::getline(lines, raw); ++number) {
        // Everything from the first '#' is dropped, so neither a card name nor a setting can
        // contain '#'.
        const std::string line = Trim(raw.substr(0, raw.find('#')));
        if (line.empty()) continue;
        // Only the first colon splits the line, so a card name cannot contain ':'.
        const auto colon = line.find(':');
        if (colon == std::string::npos) Fail(number, "expected \"CARD NAME: MOTIF ...\"");
        TArtRecipe recipe;
        recipe.line = number;
        recipe.card = Trim(std::string_view(line).substr(0, colon));
        if (recipe.card.empty()) Fail(number, "no card name");
        // A duplicate is refused as soon as its name is read, before its settings are parsed.
        if (!names.insert(recipe.card).second) Fail(number, "\"" + recipe.card + "\" has a recipe already");
        std::istringstream words(line.substr(colon + 1));
        if (!(words >> recipe.motif)) Fail(number, "no motif for \"" + recipe.card + "\"");
        for (std::string word; words >> word;) {
            // Words split on whitespace and at their first '='. "a=b=c" gives key a with value
            // "b=c", and a bare word becomes "yes".
            const auto eq = word.find('=');
            const std::string key = word.substr(0, eq);
            const std::string value = eq == std::string::npos ? "yes" : word.substr(eq + 1);
            // Catches "=x" and "key=", so no setting ends up with an empty key or value.
            if (key.empty() || value.empty()) Fail(number, "bad setting \"" + word + "\"");
            if (!recipe.settings.emplace(key, value).second) Fail(number, "\"" + key + "\" set twice");
        }
        recipes.push_back(std::move(recipe));
    }
    return recipes;
}

std::vector<TArtRecipe> ReadArtRecipeFile(const std::string& path) {
    // Opened in binary mode; the '\r' this leaves on each line is removed by Trim.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return ReadArtRecipes(text.str());
}

std::vector<TArtRecipe>
RecipesInOrder(std::vector<TArtRecipe> recipes, const std::vector<std::string>& names,
               const std::function<std::string(const TArtRecipe&, std::size_t i)>& check,
               std::string_view kind) {
    std::map<std::string, TArtRecipe> byName;
    // Names are unique when the recipes come from ReadArtRecipes; with duplicates, emplace keeps
    // the first.
    for (TArtRecipe& r : recipes) byName.emplace(r.card, std::move(r));
    std::vector<TArtRecipe> ordered;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto it = byName.find(names[i]);
        // Found recipes are erased below, so a name listed twice fails here the second time.
        if (it == byName.end()) throw TRecipeError("no recipe for \"" + names[i] + "\"");
        const std::string fault = check(it->second, i);
        if (!fault.empty()) Fail(it->second.line, fault);
        ordered.push_back(std::move(it->second));
        byName.erase(it);
    }
    if (!byName.empty()) {
        // The stray reported is the first leftover in name order, not in file order.
        const TArtRecipe& stray = byName.begin()->second;
        Fail(stray.line, "no " + std::string(kind) + " is named \"" + stray.card + "\"");
    }
    return ordered;
}

} // namespace dm::art
