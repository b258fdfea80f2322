// The options window (scene "Options") and the loading screen (scene "Loading").
// The options window sets the sound and music volumes (at once, through the sound
// events and the settings file "duelmoor.ctl"), the names and the computer level of
// the duel setup, the switches that show the computer's cards and end the turn by
// itself; closing it writes the options record and the settings file. The loading
// screen shows the progress of the start-up on a bar, and the optional partner
// pictures. Relies on the engine (scenes, effects), the UI toolkit, the image
// manager, the control files, the options record and the loading steps.
#pragma once

#include "engine/EngineCls.h"
#include "screens/DuelSetup.h"

#include <atomic>
#include <cstdint>
#include <string_view>

namespace dm {

// The settings file the options window saves (its control-file handle).
void SetOptionsSettingsFile(int handle);

class TOptionsScene : public TUIScene {
public:
    TOptionsScene();
    ~TOptionsScene() override;
    std::string_view ClassName() const override { return "TOptionsScene"; }
    // Shows the window modally with the options in force.
    void Open();

protected:
    std::unique_ptr<TUIControl> MakeRoot() override;
    void BuildUI(TUIControl& root) override;

private:
    void OnEvent(std::string_view name, std::int32_t tag);
    void ShowLevel();
    void Close();

    std::int32_t level_ = 1;
    TScreenEntry entry_{*this};
};

// Shows the options window.
void OpenOptions();

// The brightness (0..128) of a partner picture t ms after it began: fading in for a
// second, held for two, fading out in the fourth; -1 past 4 s.
int SplashLevel(std::int64_t t);
// Set while the loading screen shows a partner picture.
extern std::atomic<bool> SplashPlaying;

// Forgets the loading screen's pictures (before the texture manager goes).
void FreeLoadingPictures();

class TLoadingScene : public TUIScene {
public:
    TLoadingScene();
    std::string_view ClassName() const override { return "TLoadingScene"; }
};

} // namespace dm
