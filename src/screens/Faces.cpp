#include "screens/Faces.h"

#include "engine2/DxImages8.h"
#include "engine2/Painter8.h"
#include "engine2/engineTools.h"
#include "foundation/MyServis.h"
#include "platform/Files.h"
#include "screens/Options.h"

#include <mutex>
#include <string>
#include <vector>

namespace dm {
namespace {

constexpr const char* kStandIn = "Images\\Faces\\LanFace";
constexpr int kFaceAtlas = 512;
// The size portraits are painted at, drawn 1:1.
constexpr int kFacePixels = 120;

struct TFaceEntry {
    TDxManagedTexture* picture = nullptr; // owned by the set unless it is the stand-in
    std::int32_t number = 0;
};

// The set; pictures are loaded outside the lock and put in under it.
struct TFacesSet {
    std::mutex lock;
    int format = 0;
    std::vector<TFaceEntry> entries; // entry 0 is the stand-in
};

TFacesSet& Faces() {
    static TFacesSet set;
    return set;
}

std::string PictureName(std::int32_t number) {
    return "Images\\Faces\\Face" + std::to_string(number);
}

// The picture, or nullptr (logged) when it cannot be loaded.
TDxManagedTexture* TryLoad(const std::string& name, int format) {
    try {
        return LoadImageFromFile(name, kFaceAtlas, kFaceAtlas, format);
    } catch (const std::exception& e) {
        LogWrite(e.what());
        return nullptr;
    }
}

// Frees a picture that lost its place in the set.
void Release(TDxManagedTexture* picture) {
    if (picture != nullptr && TextureMan() != nullptr) TextureMan()->FreeImage(picture);
}

// Puts a loaded picture (or nullptr: the stand-in) for number into the set; replace
// lets a picture take the place of an entry that shows the stand-in. False when full.
bool PutFace(std::int32_t number, TDxManagedTexture* picture, bool replace) {
    TFacesSet& set = Faces();
    TDxManagedTexture* unused = picture;
    bool placed = false;
    {
        const std::lock_guard hold(set.lock);
        if (set.entries.empty()) set.entries.push_back({}); // before LoadFaces: no stand-in yet
        TDxManagedTexture* const standIn = set.entries[0].picture;
        for (std::size_t i = 1; i < set.entries.size() && !placed; ++i) {
            TFaceEntry& entry = set.entries[i];
            if (entry.number != number) continue;
            placed = true;
            if (replace && entry.picture == standIn && picture != nullptr) {
                entry.picture = picture;
                unused = nullptr;
            }
        }
        if (!placed && set.entries.size() < kMaxFaces) {
            set.entries.push_back({picture != nullptr ? picture : standIn, number});
            unused = nullptr;
            placed = true;
        }
    }
    // Releasing after the lock is dropped keeps texture freeing out of the critical section.
    Release(unused);
    return placed;
}

int FaceFormat() {
    TFacesSet& set = Faces();
    const std::lock_guard hold(set.lock);
    return set.format;
}

bool Present(std::int32_t number) {
    TFacesSet& set = Faces();
    const std::lock_guard hold(set.lock);
    for (std::size_t i = 1; i < set.entries.size(); ++i) {
        if (set.entries[i].number == number) return true;
    }
    return false;
}

} // namespace

void LoadFaces(int format) {
    FreeFaces();
    TDxManagedTexture* const standIn = TryLoad(kStandIn, format);
    {
        TFacesSet& set = Faces();
        const std::lock_guard hold(set.lock);
        set.format = format;
        set.entries.push_back({standIn, 0});
    }
    for (std::int32_t number = 1; number <= kShippedFaces; ++number) AddFace(number);
}

bool AddFace(std::int32_t number) {
    // Two callers may both load the same number. PutFace then finds the existing entry and
    // releases the second load.
    if (Present(number)) return true;
    return PutFace(number, TryLoad(PictureName(number), FaceFormat()), false);
}

bool FaceExists(std::int32_t number) {
    // Numbers up to kShippedFaces count as existing without a file check. Higher numbers need a
    // .jpg that FindGameFile finds.
    if (number <= kShippedFaces) return true;
    return FindGameFile(PictureName(number) + ".jpg").has_value();
}

void StoreFace(std::int32_t number, std::span<const std::uint8_t> bytes) {
    WriteFileAtomic(UserPath(PictureName(number) + ".jpg"), bytes);
    PutFace(number, TryLoad(PictureName(number), FaceFormat()), true);
}

TDxManagedTexture* FacePicture(std::int32_t number) {
    TFacesSet& set = Faces();
    const std::lock_guard hold(set.lock);
    // Before LoadFaces, or after FreeFaces, no picture is returned, and DrawFace then draws
    // nothing.
    if (set.entries.empty()) return nullptr;
    for (const TFaceEntry& entry : set.entries) {
        if (entry.number == number && number != 0) return entry.picture;
    }
    return set.entries[0].picture;
}

void FreeFaces() {
    std::vector<TFaceEntry> entries;
    {
        TFacesSet& set = Faces();
        const std::lock_guard hold(set.lock);
        // Swapping the entries out empties the set at once, and the textures are freed outside the
        // lock.
        entries.swap(set.entries);
    }
    if (entries.empty()) return;
    TDxManagedTexture* const standIn = entries[0].picture;
    for (std::size_t i = 1; i < entries.size(); ++i) {
        if (entries[i].picture != standIn) Release(entries[i].picture);
    }
    Release(standIn);
}

TFacePlacement PlaceFace(int x, int y, int size, bool mirrored, int width, int height) {
    const auto fx = static_cast<float>(x), fy = static_cast<float>(y), fs = static_cast<float>(size);
    // A face is drawn 1:1 only when it is unmirrored and both the requested size and the texture
    // are kFacePixels square.
    if (!mirrored && size == kFacePixels && width == kFacePixels && height == kFacePixels)
        return {true, fx, fy, fx + fs, fy + fs};
    // Mirroring swaps the x coordinates. For example, x 48 with size 120 gives x1 168 and x2 48.
    if (mirrored) return {false, fx + fs, fy, fx, fy + fs};
    return {false, fx, fy, fx + fs, fy + fs};
}

void DrawFace(TDXPainter8& painter, int x, int y, std::int32_t number, int size, bool mirrored) {
    TDxManagedTexture* const face = FacePicture(number);
    if (face == nullptr) return;
    constexpr std::uint32_t kAsStored = 0xFF808080;
    const TFacePlacement at = PlaceFace(x, y, size, mirrored, face->width, face->height);
    if (at.unscaled)
        painter.DrawImage(x, y, *face, kAsStored);
    else
        painter.DrawScaled(at.x1, at.y1, at.x2, at.y2, *face, kAsStored);
}

} // namespace dm
