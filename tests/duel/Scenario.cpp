// The scenario notation of the rule tests: parsing scenes, actions and expected
// changes, and rendering a duel's fields for comparison.
#include "duel/Scenario.h"

#include "duel/CardActions.h"
#include "duel/Combat.h"
#include "duel/DuelRules.h"
#include "duel/DuelScenario.h"
#include "duel/TurnFlow.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <set>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace dm::test {
namespace {

// Splits on whitespace with stream extraction, so runs of blanks collapse and blank text gives an
// empty vector.
std::vector<std::string> Words(std::string_view text) {
    std::vector<std::string> words;
    std::istringstream in{std::string(text)};
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// The whole text must be a decimal integer: "+5" and "-3" pass, but "", "+" and "12x" throw. A
// leading '+' is skipped by hand because from_chars does not accept one.
int Number(std::string_view text) {
    int value = 0;
    const char* first = text.data();
    if (!text.empty() && text.front() == '+') ++first;
    const auto [end, error] = std::from_chars(first, text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) {
        throw std::invalid_argument("not a number: " + std::string(text));
    }
    return value;
}

// A slot renders as "." only when both card and life are zero. Otherwise the bonus gets an
// explicit "+" when positive and keeps its minus sign from to_string when negative. Card 63, life
// 12, bonus 2, summoned this turn gives "63:12+2s"; bonus -1 gives "63:12-1".
std::string RenderSlot(const TSlot& slot) {
    if (slot.card == 0 && slot.life == 0) return ".";
    std::string text = std::to_string(slot.card) + ":" + std::to_string(slot.life);
    if (slot.attackBonus > 0) text += "+";
    if (slot.attackBonus != 0) text += std::to_string(slot.attackBonus);
    if (slot.summonedThisTurn != 0) text += "s";
    if (slot.abilityUsed != 0) text += "u";
    return text;
}

std::string RenderCards(const std::vector<CardId>& cards) {
    std::string text;
    for (const CardId c : cards) {
        if (!text.empty()) text += ",";
        text += std::to_string(c);
    }
    return text;
}

// Reads hand positions 1..handCount, capped at 8 positions.
std::vector<CardId> HandCards(const TPlayerState& p) {
    std::vector<CardId> cards;
    for (int h = 1; h <= std::min<int>(p.handCount, 8); ++h) cards.push_back(p.Hand(h));
    return cards;
}

// Walks from the last filled entry down to entry 1, so the card drawn next comes first, matching
// the top-first order of deck= in the notation; the count is capped at 50 entries.
std::vector<CardId> PileCards(const TPlayerState& p) {
    std::vector<CardId> cards;
    for (int i = std::min<int>(p.deckCount, 50); i >= 1; --i)
        cards.push_back(p.deck.Entry(static_cast<std::size_t>(i)).card);
    return cards;
}

// Normalises an expected value of the field to the rendering Fields uses.
std::string NormalValue(const std::string& field, std::string_view value) {
    // The leaf is the part after the dot, or the whole name for duel fields such as "winner".
    // "p2.s3" goes through the slot reader and "p1.hand" through the card reader. Everything else
    // is read as an integer, so an expected "+05" compares equal to the rendered "5".
    const std::size_t dot = field.find('.');
    const std::string leaf = dot == std::string::npos ? field : field.substr(dot + 1);
    if (leaf.size() == 2 && leaf[0] == 's' && std::isdigit(static_cast<unsigned char>(leaf[1])) != 0) {
        return RenderSlot(ScenarioSlot(value));
    }
    if (leaf == "hand" || leaf == "deck") return RenderCards(ScenarioCards(value));
    return std::to_string(Number(value));
}

// "p1" or "p1.s3": the player, and the slot (0 for the player himself).
void ParsePlace(std::string_view text, int& player, int& slot) {
    // The player is the single character after 'p'. A second digit, as in "p12", fails the ".s"
    // check. Slot 0 means the player himself, and no range is checked for the slot here.
    if (text.size() < 2 || text[0] != 'p') throw std::invalid_argument("bad place: " + std::string(text));
    player = text[1] - '0';
    slot = 0;
    if (text.size() > 2) {
        if (text.substr(2, 2) != ".s") throw std::invalid_argument("bad place: " + std::string(text));
        slot = Number(text.substr(4));
    }
    if (player != 1 && player != 2) throw std::invalid_argument("bad player: " + std::string(text));
}

int ParseKind(std::string_view kind) {
    if (kind == "attack") return kDamageAttack;
    if (kind == "spell") return kDamageSpell;
    if (kind == "effect") return kDamageEffect;
    throw std::invalid_argument("bad damage kind: " + std::string(kind));
}

// Runs the actions of a row, separated by ";", in order; what went wrong, or empty.
std::string RunAll(TScene& scene, std::string_view actions) {
    // The condition start <= size runs the segment after the last ';'. So a text without ';' runs
    // once, and an empty text or a trailing ';' runs an empty action, which Run reports as "no
    // action". When find returns npos, min turns it into the text's size.
    std::string problems;
    for (std::size_t start = 0; start <= actions.size();) {
        const std::size_t end = std::min(actions.find(';', start), actions.size());
        const std::string ran = scene.Run(actions.substr(start, end - start));
        if (!ran.empty()) problems += "  " + ran + "\n";
        start = end + 1;
    }
    return problems;
}

// Plays the row with the players exchanged and compares it with scene, the row played
// as written: each player's record byte for byte, the turn fields and the duel log.
std::string ExchangedDifferences(TScene& scene, const TRuleRow& row) {
    // Runs the row on a fresh scene that is exchanged, played, then exchanged back, so both duels
    // end in the notation's player order. Places still name the notation's players through Seat.
    // The exchanged run's own problems are not collected; only its resulting state is compared.
    TScene exchanged(row.scene);
    exchanged.ExchangePlayers();
    RunAll(exchanged, row.action);
    exchanged.ExchangePlayers();
    const TDuel& a = scene.Duel();
    const TDuel& b = exchanged.Duel();
    std::string problems;
    for (int p = 1; p <= 2; ++p) {
        // PlayerBytes compares each player's record byte for byte, catching fields that Fields
        // does not render.
        if (PlayerBytes(a.state.Player(p)) == PlayerBytes(b.state.Player(p))) continue;
        problems += "  exchanged players: p" + std::to_string(p) + "'s record differs\n";
    }
    if (a.state.winner != b.state.winner || a.state.current != b.state.current) {
        problems += "  exchanged players: winner or player on move differs\n";
    }
    if (scene.Host().messages != exchanged.Host().messages) {
        problems += "  exchanged players: the duel log differs\n";
    }
    if (problems.empty()) return {};
    // Name the fields that differ, when the fields show them.
    const TFields after = Fields(a);
    // Both maps come from Fields and have the same keys, so at() finds every field.
    for (const auto& [field, value] : Fields(b)) {
        if (after.at(field) != value)
            problems += "    " + field + ": " + after.at(field) + " as written, " + value + " exchanged\n";
    }
    return problems;
}

} // namespace

// ScenarioCard gives an empty optional for an unknown token, which becomes an exception reported
// by CheckRow.
CardId ParseCard(std::string_view token) {
    const auto card = ScenarioCard(token);
    if (!card) throw std::invalid_argument("unknown card: " + std::string(token));
    return *card;
}

// Builds 11 keys per player plus six duel keys, 28 in all. Differences relies on before and after
// having exactly these keys.
TFields Fields(const TDuel& duel) {
    TFields fields;
    const TDuelState& s = duel.state;
    for (int p = 1; p <= 2; ++p) {
        const TPlayerState& me = s.Player(p);
        const std::string at = "p" + std::to_string(p) + ".";
        fields[at + "life"] = std::to_string(me.life);
        fields[at + "mana"] = std::to_string(me.mana);
        fields[at + "power"] = std::to_string(me.power);
        for (int i = 1; i <= 6; ++i) fields[at + "s" + std::to_string(i)] = RenderSlot(me.Slot(i));
        fields[at + "hand"] = RenderCards(HandCards(me));
        fields[at + "deck"] = RenderCards(PileCards(me));
    }
    fields["winner"] = std::to_string(s.winner);
    fields["sac"] = std::to_string(s.sacrificedThisTurn);
    fields["rituals"] = std::to_string(s.ritualsThisTurn);
    fields["airwater"] = std::to_string(s.airWaterSpellsThisTurn);
    fields["turn"] = std::to_string(s.turnNumber);
    fields["current"] = std::to_string(s.current);
    return fields;
}

// The duel's host links point at host_, which lives on the heap as long as the scene. Scenario
// errors are rethrown as invalid_argument so the catch in CheckRow reports them with the rest.
TScene::TScene(std::string_view notation)
    : host_(std::make_unique<TRecordingHost>()), duel_(std::make_unique<TDuel>()) {
    duel_->host = host_->Links();
    duel_->parts = RulesDuelParts();
    try {
        SetupScene(*duel_, notation);
    } catch (const TScenarioError& e) {
        throw std::invalid_argument(e.what());
    }
}

void TScene::ExchangePlayers() {
    TDuel& duel = *duel_;
    std::swap(duel.state.players[0], duel.state.players[1]);
    std::swap(duel.info[0], duel.info[1]);
    // Maps 1 to 2 and 2 to 1 with 3 - x. A winner of 0, meaning none yet, is left as it is.
    duel.state.current = static_cast<std::uint8_t>(3 - duel.state.current);
    if (duel.state.winner != 0) duel.state.winner = static_cast<std::uint8_t>(3 - duel.state.winner);
    // The tens digit of lastDamageSource names the owning player, so 13 becomes 23. Values whose
    // tens digit is neither 1 nor 2 are left untouched.
    if (const int owner = duel.lastDamageSource / 10; owner == 1 || owner == 2) {
        duel.lastDamageSource = (3 - owner) * 10 + duel.lastDamageSource % 10;
    }
    // Toggling rather than setting lets a second exchange undo the first, so Seat maps notation
    // players back to themselves.
    exchanged_ = !exchanged_;
}

std::string TScene::Run(std::string_view action) {
    TDuel& duel = *duel_;
    // Reads a place of the notation as the duel's player and slot.
    const auto place = [this](std::string_view text, int& player, int& slot) {
        ParsePlace(text, player, slot);
        player = Seat(player);
    };
    const std::vector<std::string> w = Words(action);
    if (w.empty()) return "no action";
    // A missing word reads as 0, so "use 2" passes target 0. A word that is not a number throws
    // through Number.
    const auto arg = [&](std::size_t i) { return i < w.size() ? Number(w[i]) : 0; };
    const std::string& verb = w[0];
    if (verb == "use" || verb == "sac" || verb == "ability") {
        const std::int32_t kind = verb == "use"   ? kActionUseCard
                                  : verb == "sac" ? kActionSacrifice
                                                  : kActionUseAbility;
        const TDuelAction a{kind, arg(1), arg(2), 0};
        // A refused action is reported and not run, so the duel is left as the scene set it.
        if (const std::string refusal = CheckAction(duel, a); !refusal.empty()) return "refused: " + refusal;
        RunAction(duel, a);
        return {};
    }
    int player = 0;
    int slot = 0;
    if (verb == "end") {
        EndTurn(duel);
    } else if (verb == "startturn") {
        StartTurn(duel);
    } else if (verb == "attack") {
        // The attacker is the player on move, and the creature in slot arg(1) attacks the other
        // player, 3 - current.
        CreatureAttacks(duel, duel.state.current, arg(1), 3 - duel.state.current);
    } else if (verb == "damage" && w.size() == 5) {
        int to = 0;
        int toSlot = 0;
        place(w[3], player, slot);
        place(w[4], to, toSlot);
        DealDamage(duel, player, slot, true, ParseKind(w[1]), Number(w[2]), toSlot, to);
    } else if (verb == "area" && w.size() == 5) {
        place(w[4], player, slot);
        AreaDamage(duel, player, slot, Number(w[1]), ParseKind(w[2]), Number(w[3]));
    } else if (verb == "draw") {
        // at() throws out_of_range when the place word is missing, and CheckRow catches it.
        place(w.at(1), player, slot);
        DrawCard(duel, player, false);
    } else if (verb == "give") {
        place(w.at(1), player, slot);
        GiveCard(duel, player, ParseCard(w.at(2)));
    } else if (verb == "gain") {
        place(w.at(1), player, slot);
        GainLife(duel, player, arg(2));
    } else if (verb == "destroy") {
        place(w.at(1), player, slot);
        Destroy(duel, player, slot);
    } else if (verb == "lose") {
        place(w.at(1), player, slot);
        LoseCard(duel, player, arg(2));
    } else if (verb == "return") {
        int receiver = 0;
        int unused = 0;
        place(w.at(1), player, slot);
        // Only the receiving player is used; a slot written in that place is parsed and ignored.
        place(w.at(2), receiver, unused);
        ReturnToHand(duel, player, slot, receiver);
    } else if (verb == "regen") {
        place(w.at(1), player, slot);
        Regenerate(duel, player, slot, arg(2), true);
    } else if (verb == "power-") {
        place(w.at(1), player, slot);
        LowerPower(duel, player, arg(2));
    } else if (verb == "sirens") {
        place(w.at(1), player, slot);
        SirenCheck(duel, player);
    } else if (verb == "checkdefeat") {
        CheckDefeat(duel);
    } else {
        return "unknown action: " + std::string(action);
    }
    return {};
}

std::string Differences(const TFields& before, const TFields& after, std::string_view expected) {
    std::map<std::string, std::string> want;
    std::string problems;
    // A word with no '=', or naming no rendered field, is reported and skipped, so a misspelt
    // field fails the row instead of being ignored.
    for (const std::string& word : Words(expected)) {
        const std::size_t eq = word.find('=');
        const std::string field = word.substr(0, eq);
        if (eq == std::string::npos || !after.contains(field)) {
            problems += "  unknown expectation " + word + "\n";
            continue;
        }
        want[field] = NormalValue(field, word.substr(eq + 1));
    }
    // Each field is checked one of two ways. A listed field must hold its normalised value,
    // whether or not it changed. Any other field must equal its value in before. With "p2.life=31"
    // and life going from 40 to 31, nothing is reported; an unlisted p2.s3 that changed is
    // reported as changed unexpectedly.
    for (const auto& [field, now] : after) {
        const std::string& was = before.at(field);
        if (const auto it = want.find(field); it != want.end()) {
            if (now != it->second)
                problems += "  " + field + ": expected " + it->second + ", got " + now + "\n";
        } else if (now != was) {
            problems += "  " + field + ": changed unexpectedly from " + was + " to " + now + "\n";
        }
    }
    return problems;
}

std::string CheckRow(const TRuleRow& row) {
    std::string problems;
    try {
        TScene scene(row.scene);
        const TFields before = Fields(scene.Duel());
        problems += RunAll(scene, row.action);
        problems += Differences(before, Fields(scene.Duel()), row.expect);
        // An empty logged piece skips the log check. Otherwise at least one recorded message must
        // contain it.
        if (*row.logged != '\0') {
            const auto& lines = scene.Host().messages;
            const bool found = std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
                return l.find(row.logged) != std::string::npos;
            });
            if (!found) problems += "  no log line contains \"" + std::string(row.logged) + "\"\n";
        }
        // The exchanged replay runs only after the row as written finished without an exception.
        problems += ExchangedDifferences(scene, row);
    } catch (const std::exception& e) {
        problems += std::string("  ") + e.what() + "\n";
    }
    if (problems.empty()) return {};
    // Failing rows start with the card name, scene and action, so a block can be traced back to
    // its table row.
    return std::string(CardName(row.card)) + " | " + row.scene + " | " + row.action + "\n" + problems;
}

// Rows are checked independently, each on its own fresh scene, and their blocks are concatenated
// in table order.
std::string CheckRows(std::span<const TRuleRow> rows) {
    std::string problems;
    for (const TRuleRow& row : rows) problems += CheckRow(row);
    return problems;
}

} // namespace dm::test
