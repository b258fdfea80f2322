// Fuzz target of software fonts: reading a ".fnt" file, measuring, fitting and
// drawing with every wrap mode, and building a texture font from it.
#include "engine2/DirectText.h"
#include "engine2/RecordingDevice.h"
#include "engine2/TextFonts.h"
#include "foundation/MyServis.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Each input is read as one font file; an input the reader refuses ends the run at once, so
// everything after it only ever sees a font that was built.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The device and texture manager are built once and kept across inputs, so each run does not
    // pay to create them again.
    static dm::TRecordingDevice device;
    static dm::TDxTextureMan manager(device, 64ll << 20);
    std::shared_ptr<const dm::TSoftFont> font;
    try {
        font = std::make_shared<const dm::TSoftFont>(std::vector<std::uint8_t>(data, data + size));
    } catch (const dm::TBaseException&) {
        return 0;
    }
    // The text mixes letter pairs, punctuation, bytes above 127 and a long run with no blank, so
    // that measuring and wrapping meet each kind of character.
    static const char kText[] = "AV Wa -!, \xC0\xFF\xA8 LLLLLLLLLLLLLLLLLLLLLLLL word,word";
    dm::TBitmapImage target(64, 24, dm::pfARGB);
    dm::TSoftTextRenderer renderer;
    renderer.SetFont(font);
    renderer.SetTarget(target.Raw());
    (void)renderer.TextWidth(kText);
    // Each of the three modes is pushed with the same 40-wide clip and then popped, so the modes
    // do not stack.
    for (int mode = 0; mode < 3; ++mode) {
        renderer.PushClip({0, 0, 40, 24, mode});
        std::string_view rest = kText;
        // The cap of eight lines also bounds the loop when DrawText returns 0, since then rest
        // never gets shorter.
        for (int line = 0; line < 8 && !rest.empty(); ++line) {
            const int used = renderer.DrawText(2, 8, rest);
            rest.remove_prefix(static_cast<std::size_t>(used));
        }
        renderer.PopClip();
    }
    dm::TFontTable fonts(manager);
    const int handle = fonts.PrepareFont(*font);
    // The layout calls run only when PrepareFont returned a nonzero handle.
    if (handle != 0) {
        dm::TTextSettings settings;
        fonts.SetFont(handle);
        (void)fonts.TextWidth(kText, handle, settings);
        (void)fonts.Layout(kText, 0, 0, 0xFFFFFFFF, dm::taJustify, 300, settings);
    }
    return 0;
}
