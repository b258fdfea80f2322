// A quick computer opponent for tests and fuzz targets that need one to play a
// duel's computer turns but do not look at how well it plays.
#pragma once

#include "duel/Duel.h"
#include "duel/HeadlessDuel.h"

#include <cstdint>

namespace dm::test {

// Takes any legal action, ending the turn included, at random: quick, and every duel
// it starts plays the same from the same seed.
class TRandomComputer : public IComputerOpponent {
public:
    explicit TRandomComputer(std::uint32_t seed = 1) : seed_(seed) { chooser_.NewDuel(seed); }
    TDuelAction ChooseAction(TDuel& duel) override { return chooser_.Choose(duel); }
    void NewDuel() override { chooser_.NewDuel(seed_); }

private:
    std::uint32_t seed_;
    TRandomChooser chooser_;
};

} // namespace dm::test
