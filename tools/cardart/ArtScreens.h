// The duel screen's own pictures, painted beside the cards: the combat panel around
// the arena, the slot and hand frames (tinted by the screen's slot and hand colours),
// the ability buttons, the chat and network icons, the particles of life changes, the
// mouse cursors, and the background textures that drift, stretch or zoom behind the
// duel, deck and league screens. Relies on cairo, ArtParts (TGA encoding) and platform/Files.
#pragma once

#include <filesystem>

namespace dm::art {

// Writes "images/combat/...", "images/cursors/...", "images/bgtextures/...", the main
// menu's background and logo ("images/menu/...") and the loading screen's plate and bar
// ("images/Loading/...") and the launcher's pictures ("images/launcher/...") under root.
void WriteScreenPictures(const std::filesystem::path& root);

} // namespace dm::art
