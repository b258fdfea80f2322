// The player portraits ("faces"): the shipped pictures "Images\Faces\Face1" to
// "Face37", custom portraits that arrive over the network and are stored as
// "Images\Faces\Face<number>.jpg" in the user root, and the stand-in picture
// "Images\Faces\LanFace" drawn for any number without a picture of its own. The set
// lives for the run; screens on any thread may look pictures up, the render thread
// draws them. Relies on engine2 (picture loading into the process-wide texture
// manager, the painter), platform/Files and the log.
#pragma once

#include <cstdint>
#include <span>

namespace dm {

class TDxManagedTexture;
class TDXPainter8;

// Entries of the set at most, the stand-in included.
inline constexpr int kMaxFaces = 2048;

// Loads the stand-in and the shipped portraits in the given pixel-format class
// (the opaque true-colour class); faces already loaded are freed first.
void LoadFaces(int format);
// Adds the portrait of number unless it is present; a picture that cannot be loaded
// gives an entry showing the stand-in. False when the set is full.
bool AddFace(std::int32_t number);
// Whether a portrait of number is available: always for the shipped numbers, else
// whether its stored file exists.
bool FaceExists(std::int32_t number);
// Stores a custom portrait's file, then adds it; an entry that showed the stand-in
// takes the stored picture. Throws TFileError when the file cannot be written.
void StoreFace(std::int32_t number, std::span<const std::uint8_t> bytes);
// The picture of number, or the stand-in (nullptr before LoadFaces).
TDxManagedTexture* FacePicture(std::int32_t number);
// Frees every picture of the set (before the texture manager goes).
void FreeFaces();

// Where a portrait goes: drawn 1:1 at (x1, y1) when unscaled, else stretched over
// (x1, y1)–(x2, y2), where x1 > x2 mirrors it left to right.
struct TFacePlacement {
    bool unscaled = false;
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool operator==(const TFacePlacement&) const = default;
};
// The placement of a picture of width × height at (x, y) in a square of size: 1:1 only
// when not mirrored and both the size and the picture are 120 × 120.
TFacePlacement PlaceFace(int x, int y, int size, bool mirrored, int width, int height);
// Draws the portrait of number (or the stand-in) in the square of size at (x, y),
// mirrored left to right when asked.
void DrawFace(TDXPainter8& painter, int x, int y, std::int32_t number, int size, bool mirrored);

} // namespace dm
