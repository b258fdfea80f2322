// Helpers shared by the engine2 tests: fixture files, a texture manager on the
// recording device installed as the process-wide one, a canvas that records what
// text and image code asks of the painter, the text of a thrown error and a pixel of a
// loaded picture.
#pragma once

#include "engine2/Canvas.h"
#include "engine2/DxImages8.h"
#include "engine2/RecordingDevice.h"
#include "engine2/TextFonts.h"
#include "foundation/MyServis.h"
#include "support/TestSupport.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dm::test {

inline std::vector<std::uint8_t> Fixture(std::string_view name) {
    return ReadBytes(SourcePath("tests/engine2/data/" + std::string(name)));
}

// The text of the EError (or other exception) fn throws; "" when it throws nothing.
inline std::string ErrorOf(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const TBaseException& e) {
        return e.Text();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

// A recording device and a texture manager on it, installed for the loaders.
struct TTextureEnv {
    explicit TTextureEnv(std::int64_t budget = 64ll << 20, TDeviceCaps caps = TRecordingDevice().Caps())
        : device(std::move(caps)), manager(device, budget) {
        SetTextureMan(&manager);
    }
    ~TTextureEnv() { SetTextureMan(nullptr); }
    TRecordingDevice device;
    TDxTextureMan manager;
};

// One pixel of a loaded picture, read through the texture's lock.
inline TColor8 PixelAt(TDxManagedTexture& image, int x, int y) {
    image.Lock(0);
    const TRawImage raw = image.GetRawImage();
    const TColor8 c = ReadPixel(raw, raw.Row(y), x);
    image.Unlock();
    return c;
}

// A canvas that records its calls as text and keeps the glyph vertices.
class TRecordingCanvas : public TCanvas {
public:
    explicit TRecordingCanvas(TDxTextureMan& manager) : manager_(manager) {}
    ~TRecordingCanvas() override {
        if (effect_ != nullptr) manager_.FreeImage(effect_);
    }

    void DrawImage(int x, int y, TDxManagedTexture& image, std::uint32_t) override {
        calls.push_back("image " + image.name + " " + std::to_string(x) + "," + std::to_string(y));
    }
    void DrawImagePart(int x, int y, TDxManagedTexture& image, std::uint32_t, const TRectI& part) override {
        calls.push_back("part " + image.name + " " + std::to_string(x) + "," + std::to_string(y) + " " +
                        std::to_string(part.right) + "x" + std::to_string(part.bottom));
        TRawImage copy;
        image.Lock(0);
        copy = image.GetRawImage();
        std::vector<std::uint32_t> pixels;
        for (int py = 0; py < part.bottom; ++py) {
            for (int px = 0; px < part.right; ++px)
                pixels.push_back(PackArgb(ReadPixel(copy, copy.Row(py), px)));
        }
        image.Unlock();
        parts.push_back({part.right, part.bottom, std::move(pixels)});
    }
    const TTextSettings& TextSettings() const override { return settings; }
    bool ClipVisible(const TRectI& box) const override {
        lastBox = box;
        return box.right > clip.left && box.left < clip.right && box.bottom > clip.top &&
               box.top < clip.bottom;
    }
    void DrawGlyphs(TDxManagedTexture& texture, std::span<const TTexturedVertex> v) override {
        calls.push_back("glyphs " + texture.name + " " + std::to_string(v.size() / 6));
        vertices.assign(v.begin(), v.end());
    }
    TDxManagedTexture* EffectTexture(int width, int height) override {
        effect_ = GrowEffectTexture(manager_, effect_, width, height);
        return effect_;
    }

    struct TPart {
        int width = 0, height = 0;
        std::vector<std::uint32_t> argb;
    };
    TTextSettings settings;
    TRectI clip{0, 0, 1024, 768};
    mutable TRectI lastBox;
    std::vector<std::string> calls;
    std::vector<TTexturedVertex> vertices;
    std::vector<TPart> parts;

private:
    TDxTextureMan& manager_;
    TDxManagedTexture* effect_ = nullptr;
};

} // namespace dm::test
