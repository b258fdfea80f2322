// Object handles for event tags. A tag that stands for an object (a message, a
// scene, a picture) is a 32-bit handle into a table of live objects, never a
// pointer: a stale handle, or one forged by a script, finds nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace dm {

// A thread-safe table of shared objects of one type, addressed by positive
// 32-bit handles (16-bit slot index and a 15-bit generation count that changes
// on reuse). A handle, once its object is taken, never finds anything again.
template <class T>
class THandleTable {
public:
    // Stores an object and returns its handle (always > 0); a null object is refused
    // (std::invalid_argument): no handle could ever find or free it.
    std::int32_t Add(std::shared_ptr<T> object) {
        if (!object) throw std::invalid_argument("handle table: null object");
        const std::lock_guard lock(mutex_);
        std::uint32_t index;
        if (!free_.empty()) {
            index = free_.back();
            free_.pop_back();
        } else {
            if (slots_.size() > kIndexMask) throw std::length_error("handle table full");
            index = static_cast<std::uint32_t>(slots_.size());
            slots_.emplace_back();
        }
        TSlot& slot = slots_[index];
        ++slot.generation; // below kMaxGeneration here: exhausted slots are never freed
        slot.object = std::move(object);
        return Encode(index, slot.generation);
    }

    // The object of a handle, or nullptr when the handle is stale or was never given.
    std::shared_ptr<T> Find(std::int32_t handle) const {
        const std::lock_guard lock(mutex_);
        const TSlot* slot = SlotOf(handle);
        return slot != nullptr ? slot->object : nullptr;
    }

    // Removes and returns the object of a handle (nullptr when stale).
    std::shared_ptr<T> Take(std::int32_t handle) {
        const std::lock_guard lock(mutex_);
        const TSlot* found = SlotOf(handle);
        if (found == nullptr) return nullptr;
        const auto index = static_cast<std::uint32_t>(handle) & kIndexMask;
        TSlot& slot = slots_[index];
        auto object = std::move(slot.object);
        slot.object.reset();
        // A slot whose generations are used up is retired: reusing it would bring
        // back handles given out long ago.
        if (slot.generation < kMaxGeneration) {
            free_.push_back(index);
        } else {
            ++retired_;
        }
        return object;
    }

    // How many objects are held.
    std::size_t Count() const {
        const std::lock_guard lock(mutex_);
        return slots_.size() - free_.size() - retired_;
    }

    // Handles one slot gives out before it is retired.
    static constexpr std::uint32_t kMaxGeneration = (1u << (31 - 16)) - 1;

private:
    static constexpr std::uint32_t kIndexBits = 16;
    static constexpr std::uint32_t kIndexMask = (1u << kIndexBits) - 1;
    static_assert(kMaxGeneration == (1u << (31 - kIndexBits)) - 1, "generation and index fill 31 bits");

    struct TSlot {
        std::uint32_t generation = 0;
        std::shared_ptr<T> object;
    };

    static std::int32_t Encode(std::uint32_t index, std::uint32_t generation) {
        return static_cast<std::int32_t>((generation << kIndexBits) | index);
    }

    const TSlot* SlotOf(std::int32_t handle) const {
        if (handle <= 0) return nullptr;
        const auto index = static_cast<std::uint32_t>(handle) & kIndexMask;
        const auto generation = static_cast<std::uint32_t>(handle) >> kIndexBits;
        if (index >= slots_.size()) return nullptr;
        const TSlot& slot = slots_[index];
        return slot.generation == generation && slot.object ? &slot : nullptr;
    }

    mutable std::mutex mutex_;
    std::vector<TSlot> slots_;
    std::vector<std::uint32_t> free_;
    std::size_t retired_ = 0;
};

} // namespace dm
