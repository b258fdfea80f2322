// The image manager: names such as "MainMenu\Background" stand for drawing
// procedures that screens register under a name prefix (a drawer). A name gets a
// handle (1..4096) on first use, and drawing a handle calls its drawer's draw
// procedure. The tables are guarded by a lock; drawer procedures are always
// called with the lock released. Relies on foundation/MyServis (EError).
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace dm {

struct TImgDescriptor;

// Called with 0 (load) when an image of the drawer is created.
using TImageLoadProc = std::function<void(int mode, TImgDescriptor& image)>;
// Draws an image: position, two numbers a and b, two flags (text output passes a
// symbol number in f2) and a colour.
using TImageDrawProc = std::function<void(const TImgDescriptor& image, int x, int y, int a, int b, int f1,
                                          int f2, std::uint32_t colour)>;

struct TImgDescriptor {
    std::string name;    // as first asked for
    std::string subName; // the upper-cased name after the drawer's prefix ("BACKGROUND")
    int handle = 0;
    TImageDrawProc draw;
    TImageLoadProc load;
    std::shared_ptr<void> data; // the drawer's own data for this image
};

inline constexpr int kMaxDrawers = 255;
inline constexpr int kMaxImageHandles = 4096;
inline constexpr std::size_t kMaxDrawerPrefix = 63;

class TImageMan {
public:
    // Registers a drawer for a prefix (upper-cased, cut to 63 characters)
    // ("ImageMan: too many drawers" past 255).
    void RegisterDrawer(std::string_view prefix, TImageLoadProc load, TImageDrawProc draw);
    // The handle of a name, creating the image on first use ("ImageMan: out of
    // handles!", "ImageMan: no drawer for image <name>"). A new image is published
    // once its load procedure has run; other threads asking for it meanwhile wait.
    // A load procedure that throws leaves no image behind.
    int GetImageHandle(std::string_view name);
    // Calls the image's draw procedure (EError for a handle outside 1..4096; an
    // unused handle draws nothing).
    void DrawImageHandle(int handle, int x, int y, int a, int b, int f1, int f2, std::uint32_t colour);
    // The descriptor of a handle, or nullptr.
    std::shared_ptr<const TImgDescriptor> Descriptor(int handle) const;

private:
    struct TDrawer {
        std::string prefix;
        std::vector<std::string> components;
        TImageLoadProc load;
        TImageDrawProc draw;
    };

    // Under the lock: the drawer whose prefix shares the most leading components
    // with the name (the first on ties), and how many; nullptr when none shares one.
    const TDrawer* ChooseDrawer(const std::vector<std::string>& parts, std::size_t& shared) const;

    mutable std::mutex mutex_;
    std::condition_variable loaded_; // a load procedure has ended
    std::vector<TDrawer> drawers_;
    std::array<std::shared_ptr<TImgDescriptor>, kMaxImageHandles> images_{};
    int used_ = 0;
    std::unordered_map<std::string, int> byName_;
    std::unordered_map<std::string, std::thread::id> loading_; // names whose load runs, and where
};

// The program's image manager.
TImageMan& ImageManager();

} // namespace dm
