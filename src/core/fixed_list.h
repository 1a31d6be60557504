#pragma once

#include <array>
#include <cstddef>

// An ordered list of at most N values held in place: no allocation, and a
// list of trivially copyable values is itself trivially copyable, so a record
// holding one can be copied as a whole. Taking values out keeps the order of
// the rest.
template <typename T, std::size_t N>
class FixedList {
public:
    static constexpr std::size_t kCapacity = N;

    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }
    bool full() const { return count == N; }

    T* begin() { return items.data(); }
    T* end() { return items.data() + count; }
    const T* begin() const { return items.data(); }
    const T* end() const { return items.data() + count; }

    T& operator[](std::size_t index) { return items[index]; }
    const T& operator[](std::size_t index) const { return items[index]; }
    T& back() { return items[count - 1]; }
    const T& back() const { return items[count - 1]; }

    // Adds the value at the end; a full list refuses it and says so.
    bool push_back(const T& value) {
        if (full()) return false;
        items[count++] = value;
        return true;
    }

    void clear() {
        for (std::size_t i = 0; i < count; ++i) items[i] = T{};
        count = 0;
    }

    // Takes out every value for which remove(value) is true, keeping the order
    // of the others. The places freed at the end go back to T{}, so that what
    // lies past the end never depends on what was taken out.
    template <typename Remove>
    void removeIf(Remove remove) {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (remove(items[i])) continue;
            if (kept != i) items[kept] = items[i];
            ++kept;
        }
        for (std::size_t i = kept; i < count; ++i) items[i] = T{};
        count = kept;
    }

private:
    std::array<T, N> items{};
    std::size_t count = 0;
};
