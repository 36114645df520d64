// symbol_counts.h - how often each symbol stands in a chain: a small open
// addressing table keyed by address, so that the test a def makes on every
// call is a multiply, a mask and a compare or two.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "store/store.h"

namespace kx {

class SymbolCounts {
public:
    void clear() {
        slots_.assign(slots_.empty() ? 0 : kInitial, Slot{});
        used_ = 0;
    }
    bool contains(const Node* key) const {
        if (slots_.empty() || key == nullptr) return false;
        for (std::size_t i = home(key);; i = (i + 1) & mask()) {
            if (slots_[i].key == key) return true;
            if (slots_[i].key == nullptr) return false;
        }
    }
    void add(const Node* key) {
        if ((used_ + 1) * 4 > slots_.size() * 3) grow();
        std::size_t i = home(key);
        while (slots_[i].key != nullptr && slots_[i].key != key) i = (i + 1) & mask();
        if (slots_[i].key == nullptr) {
            slots_[i].key = key;
            ++used_;
        }
        slots_[i].count += 1;
    }
    // One occurrence fewer; the entry goes when none is left.
    void remove_one(const Node* key) {
        if (slots_.empty()) return;
        std::size_t i = home(key);
        while (slots_[i].key != key) {
            if (slots_[i].key == nullptr) return;
            i = (i + 1) & mask();
        }
        if (--slots_[i].count > 0) return;
        erase_at(i);
    }

private:
    struct Slot {
        const Node* key = nullptr;
        int32_t count = 0;
    };
    static constexpr std::size_t kInitial = 64;

    std::size_t mask() const { return slots_.size() - 1; }
    std::size_t home(const Node* key) const {
        const auto bits = reinterpret_cast<std::uintptr_t>(key);
        return static_cast<std::size_t>((bits >> 4) * 0x9E3779B97F4A7C15ull >> 20) & mask();
    }
    void grow() {
        std::vector<Slot> old;
        old.swap(slots_);
        slots_.assign(old.empty() ? kInitial : old.size() * 2, Slot{});
        used_ = 0;
        for (const Slot& s : old) {
            if (s.key == nullptr) continue;
            std::size_t i = home(s.key);
            while (slots_[i].key != nullptr) i = (i + 1) & mask();
            slots_[i] = s;
            ++used_;
        }
    }
    // Backward-shift deletion keeps every probe sequence unbroken.
    void erase_at(std::size_t hole) {
        slots_[hole] = Slot{};
        --used_;
        for (std::size_t i = (hole + 1) & mask(); slots_[i].key != nullptr; i = (i + 1) & mask()) {
            // An entry may fill the hole when the hole lies on its probe path.
            const std::size_t from_home = (i - home(slots_[i].key)) & mask();
            const std::size_t from_hole = (i - hole) & mask();
            if (from_home < from_hole) continue;
            slots_[hole] = slots_[i];
            slots_[i] = Slot{};
            hole = i;
        }
    }

    std::vector<Slot> slots_;
    std::size_t used_ = 0;
};

}  // namespace kx
