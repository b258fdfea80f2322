// The readable sources of the game's music and sound effects. A piece is a text of
// sections (bars, chords per bar and parts: melodies in note names, pads holding
// the chords, bass and arpeggio rhythms over chord tones, drum rhythms) played in
// a given order and repeated from the start; it becomes an extended module. The
// effect recipes name each effect's file and its synthesis layers. Errors name the
// line. Relies on audiogen for the module layout and Synth for instruments.
#pragma once

#include "Synth.h"
#include "audiogen/AudioGen.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace dm {

// A source text that cannot be read; the text names the line and the fault.
class TScoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The song a piece describes; instrument gives each instrument by name (so callers
// can make each one once). Throws TScoreError.
TXmSong ReadPiece(std::string_view text, const std::function<TXmInstrument(std::string_view)>& instrument);

// One sound effect of the recipes: its file and its layers.
struct TEffectRecipe {
    std::string file;
    double peak = 0.8;
    std::vector<TEffectLayer> layers;
};

// The effects of a recipe text, in file order. Throws TScoreError.
std::vector<TEffectRecipe> ReadEffects(std::string_view text);

} // namespace dm
