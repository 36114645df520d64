// root_stack.h - a growable stack of plain entries for the binding and
// parameter stacks: a pointer bump to push, a pointer store to cut back,
// which is all that a call does to them.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

namespace kx {

template <class T>
class RootStack {
    static_assert(std::is_trivially_copyable_v<T>, "entries are moved by copying bytes");

public:
    constexpr RootStack() = default;
    RootStack(const RootStack&) = delete;
    RootStack& operator=(const RootStack&) = delete;

    std::size_t size() const { return static_cast<std::size_t>(top_ - base_); }
    bool empty() const { return top_ == base_; }
    std::size_t capacity() const { return static_cast<std::size_t>(end_ - base_); }
    bool has_room() const { return top_ != end_; }

    T& operator[](std::size_t i) { return base_[i]; }
    const T& operator[](std::size_t i) const { return base_[i]; }
    T& back() { return top_[-1]; }
    const T& back() const { return top_[-1]; }
    T* begin() { return base_; }
    T* end() { return top_; }
    const T* begin() const { return base_; }
    const T* end() const { return top_; }

    // Throws std::bad_alloc when the heap refuses more room.
    void push_back(const T& entry) {
        if (top_ == end_) grow();
        *top_++ = entry;
    }
    void pop_back() { --top_; }
    void clear() { top_ = base_; }
    // Cuts the stack back to a height it had (or fills up to one with
    // empty entries).
    void resize(std::size_t height) {
        // Compared as addresses: a height is a division away, an address is not.
        T* const target = base_ + height;
        if (target <= top_) {
            top_ = target;
            return;
        }
        while (size() < height) push_back(T{});
    }
    bool above(std::size_t height) const { return top_ > base_ + height; }
    // Cuts the stack back to a height it has reached (a frame's end).
    void cut_to(std::size_t height) { top_ = base_ + height; }

private:
    [[gnu::noinline]] void grow() {
        const std::size_t count = size();
        const std::size_t wanted = capacity() == 0 ? 256 : capacity() * 2;
        auto* fresh = static_cast<T*>(std::malloc(wanted * sizeof(T)));
        if (fresh == nullptr) throw std::bad_alloc();
        if (count != 0) std::memcpy(static_cast<void*>(fresh), base_, count * sizeof(T));
        std::free(base_);
        base_ = fresh;
        top_ = fresh + count;
        end_ = fresh + wanted;
    }

    T* base_ = nullptr;
    T* top_ = nullptr;
    T* end_ = nullptr;
};

}  // namespace kx
