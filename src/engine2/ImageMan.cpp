// The image manager's tables and the drawer choice by shared name components.
#include "engine2/ImageMan.h"

#include "foundation/MyServis.h"

#include <algorithm>
#include <cctype>

namespace dm {
namespace {

// Upper-cases byte by byte through unsigned char, so that names and prefixes compare without
// regard to case. For example, "MainMenu" becomes "MAINMENU".
std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Splits at backslashes and drops empty pieces. "A\\B\" and "A\B" both give {"A","B"}, and an
// empty path gives no components at all.
std::vector<std::string> Components(std::string_view path) {
    std::vector<std::string> parts;
    std::string part;
    for (const char c : path) {
        if (c == '\\') {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part.push_back(c);
        }
    }
    if (!part.empty()) parts.push_back(part);
    return parts;
}

} // namespace

void TImageMan::RegisterDrawer(std::string_view prefix, TImageLoadProc load, TImageDrawProc draw) {
    const std::lock_guard lock(mutex_);
    // The limit is checked before anything is built, so a refused drawer leaves the table
    // unchanged.
    if (static_cast<int>(drawers_.size()) >= kMaxDrawers) throw EError("ImageMan: too many drawers");
    TDrawer drawer;
    // The prefix is cut to kMaxDrawerPrefix characters before it is upper-cased and split, so the
    // stored components come from the cut text.
    drawer.prefix = Upper(prefix.substr(0, std::min(prefix.size(), kMaxDrawerPrefix)));
    drawer.components = Components(drawer.prefix);
    drawer.load = std::move(load);
    drawer.draw = std::move(draw);
    drawers_.push_back(std::move(drawer));
}

const TImageMan::TDrawer* TImageMan::ChooseDrawer(const std::vector<std::string>& parts,
                                                  std::size_t& shared) const {
    const TDrawer* best = nullptr;
    shared = 0;
    for (const TDrawer& drawer : drawers_) {
        std::size_t n = 0;
        while (n < parts.size() && n < drawer.components.size() && parts[n] == drawer.components[n]) ++n;
        // Strict greater-than keeps the earlier drawer on a tie. Against "MENU\BACK\X", the
        // prefixes "MENU" and "MENU\BACK" score 1 and 2, so the second wins.
        if (n > shared) {
            shared = n;
            best = &drawer;
        }
    }
    return best;
}

int TImageMan::GetImageHandle(std::string_view name) {
    // The upper-cased name keys all three tables, so "menu\x" and "MENU\X" share one handle.
    const std::string key = Upper(name);
    std::shared_ptr<TImgDescriptor> created;
    {
        std::unique_lock lock(mutex_);
        // A name whose load procedure runs on another thread is waited for, so that no
        // caller gets a handle before its image is ready.
        for (auto loading = loading_.find(key); loading != loading_.end(); loading = loading_.find(key)) {
            // Waiting on a name that this same thread is loading could never end, so a load
            // procedure that asks for its own name throws instead.
            if (loading->second == std::this_thread::get_id())
                throw EError("ImageMan: image " + std::string(name) + " asked for while it loads");
            // wait releases the lock while it sleeps. notify_all wakes waiters for every name, so
            // the loop looks the key up again after each wake.
            loaded_.wait(lock);
        }
        // After waiting, an image that another thread finished loading is found here.
        if (const auto it = byName_.find(key); it != byName_.end()) return it->second;
        if (used_ >= kMaxImageHandles) throw EError("ImageMan: out of handles!");
        const std::vector<std::string> parts = Components(key);
        std::size_t bestShared = 0;
        const TDrawer* best = ChooseDrawer(parts, bestShared);
        if (best == nullptr) throw EError("ImageMan: no drawer for image " + std::string(name));
        created = std::make_shared<TImgDescriptor>();
        created->name = std::string(name);
        // When the drawer matched every component, bestShared equals parts.size() and subName
        // stays empty.
        for (std::size_t i = bestShared; i < parts.size(); ++i) {
            if (i > bestShared) created->subName += '\\';
            created->subName += parts[i];
        }
        // Handles start at 1 and are handed out in order; the image sits at images_[handle - 1].
        created->handle = ++used_;
        created->draw = best->draw;
        created->load = best->load;
        // Marking the key before unlocking makes other callers for the same name wait instead of
        // creating a second image.
        loading_[key] = std::this_thread::get_id();
    }
    // The load procedure runs without the lock; the image is published once it has run.
    try {
        // The lock is not held here, so the load procedure can ask for other names without
        // blocking on the manager.
        if (created->load) created->load(0, *created);
    } catch (...) {
        const std::lock_guard lock(mutex_);
        loading_.erase(key);
        // The handle goes back when no later one was taken; otherwise it stays unused.
        if (created->handle == used_) --used_;
        loaded_.notify_all();
        throw;
    }
    const std::lock_guard lock(mutex_);
    // Only from here on do Descriptor and DrawImageHandle see the image; until then its slot is
    // nullptr.
    images_[static_cast<std::size_t>(created->handle - 1)] = created;
    byName_[key] = created->handle;
    loading_.erase(key);
    loaded_.notify_all();
    return created->handle;
}

void TImageMan::DrawImageHandle(int handle, int x, int y, int a, int b, int f1, int f2,
                                std::uint32_t colour) {
    if (handle < 1 || handle > kMaxImageHandles)
        throw EError("ImageMan: invalid image handle " + std::to_string(handle));
    std::shared_ptr<const TImgDescriptor> image;
    {
        const std::lock_guard lock(mutex_);
        image = images_[static_cast<std::size_t>(handle - 1)];
    }
    // The shared_ptr copied under the lock keeps the descriptor alive while draw runs with the
    // lock released.
    if (image && image->draw) image->draw(*image, x, y, a, b, f1, f2, colour);
}

std::shared_ptr<const TImgDescriptor> TImageMan::Descriptor(int handle) const {
    if (handle < 1 || handle > kMaxImageHandles) return nullptr;
    const std::lock_guard lock(mutex_);
    return images_[static_cast<std::size_t>(handle - 1)];
}

TImageMan& ImageManager() {
    // A function-local static, built on the first call.
    static TImageMan manager;
    return manager;
}

} // namespace dm
