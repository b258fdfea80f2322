// Loading pictures into the texture manager: the file lookup with its extension
// search, LoadImageFromFile, CopyImagePart, SaveJPEG, and TLargeImage, which
// cuts a background into tiles. Image names are game paths, resolved through
// platform/Files. Relies on DxImages8 (the process-wide texture manager),
// ImageCodecs and Canvas (drawing tiles).
#pragma once

#include "engine2/Canvas.h"
#include "engine2/DxImages8.h"
#include "engine2/ImageCodecs.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dm {

// A picture file read whole: its game path (with extension), its bytes and, for a
// JPEG with a ".raw" file beside it, the alpha bytes.
struct TImageFile {
    std::string name;
    std::vector<std::uint8_t> bytes;
    std::optional<std::vector<std::uint8_t>> alpha;
};

// The game path of a picture: a name whose file part has no "." is completed with
// ".dds", ".tga", ".jpg", ".txt" in that order; std::nullopt when none exists.
std::optional<std::string> FindImageFile(std::string_view name);
// Finds and reads a picture (EError "<name> not found").
TImageFile ReadImageFile(std::string_view name);

// A picture read ahead, on any thread: its file, or why it could not be read.
struct TImageRead {
    std::string name;
    std::optional<TImageFile> file;
    std::string error;
};
// Reads a picture for LoadReadImage; errors are kept, never thrown.
TImageRead ReadImageAhead(std::string_view name);

// Loads a picture into the process-wide texture manager. atlasWidth/atlasHeight
// -1 make the image own its texture, -2 also enlarge it to powers of two, -3 with
// a full mip chain as well; format 0 keeps the file's own. Errors read
// "<name> - Loading failed: <message>".
TDxManagedTexture* LoadImageFromFile(std::string_view name, int atlasWidth = 512, int atlasHeight = 512,
                                     int format = 0, bool forTiles = false);
// LoadImageFromFile for a picture read ahead: the same image and the same errors.
TDxManagedTexture* LoadReadImage(const TImageRead& read, int atlasWidth = 512, int atlasHeight = 512,
                                 int format = 0, bool forTiles = false);
// A new image "p_" + source name holding a part of an image (same format).
TDxManagedTexture* CopyImagePart(TDxManagedTexture* image, int x, int y, int width, int height,
                                 int atlasWidth, int atlasHeight);
// Writes a picture as JPEG into the user folder (game path).
void SaveJPEG(const TRawImage& image, std::string_view fileName, int quality);

// Loads so far and the milliseconds they took (samples of 0 ms and of 5000 ms or more are left out).
struct TImageLoadStats {
    std::int64_t count = 0;
    std::int64_t totalMs = 0;
};
TImageLoadStats ImageLoadStats();

inline constexpr int kMaxLargeImageTiles = 16;

// A large picture cut into square tiles; full tiles own a texture, edge tiles
// share atlases. Frees its tiles when destroyed.
class TLargeImage {
public:
    // Loads the picture for tiles and cuts it ("TLargeImage: picture too large - <name>"
    // beyond 16 tiles a side), then precaches.
    TLargeImage(std::string_view name, double precache, int atlasWidth, int atlasHeight, int tileSize,
                int format);
    ~TLargeImage();
    TLargeImage(const TLargeImage&) = delete;
    TLargeImage& operator=(const TLargeImage&) = delete;

    // Draws every tile at (x + column * tile, y + row * tile).
    void Draw(TCanvas& canvas, int x, int y, std::uint32_t colour) const;
    // Makes the first round(columns * rows * fraction) tiles resident, column by column.
    void Precache(double fraction);

    int Columns() const { return columns_; }
    int Rows() const { return rows_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    int TileSize() const { return tileSize_; }
    TDxManagedTexture* Tile(int column, int row) const;

private:
    TDxTextureMan* manager_ = nullptr;
    std::vector<TDxManagedTexture*> tiles_; // column by column
    int columns_ = 0, rows_ = 0, width_ = 0, height_ = 0, tileSize_ = 0;
};

} // namespace dm
