#pragma once

#include <cstdint>
#include <cstring>

#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

// Sixteen bytes at once, four pixels, through the compiler's vector
// extensions: SSE2 natively, WebAssembly SIMD under Emscripten with -msimd128,
// plain loops where there is neither. The same source serves them all.
namespace runtime::vectors {

typedef uint8_t Bytes __attribute__((vector_size(16)));
typedef uint16_t Words __attribute__((vector_size(16)));
typedef uint64_t Halves __attribute__((vector_size(16)));
typedef int32_t Ints __attribute__((vector_size(16)));
typedef uint32_t Uints __attribute__((vector_size(16)));
typedef float Floats __attribute__((vector_size(16)));

inline constexpr int kBytes = 16;
inline constexpr int kPixels = kBytes / 4;

// The same sixteen bytes seen as another kind of vector.
template <typename To, typename From>
To as(From v) {
    static_assert(sizeof(To) == sizeof(From), "a view of the same bytes");
    To to;
    std::memcpy(&to, &v, sizeof to);
    return to;
}

inline Bytes load(const uint8_t* p) {
    Bytes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void store(uint8_t* p, Bytes v) { std::memcpy(p, &v, sizeof v); }

// Four pixels, one 32-bit word each.
inline Uints loadFour(const uint8_t* p) {
    Uints v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void storeFour(uint8_t* p, Uints v) { std::memcpy(p, &v, sizeof v); }

inline Bytes everyByte(uint8_t value) { return Bytes{} + value; }
inline Words everyWord(uint16_t value) { return Words{} + value; }

// True when any bit of the sixteen bytes is set.
inline bool any(Bytes v) {
    const Halves halves = as<Halves>(v);
    return (halves[0] | halves[1]) != 0;
}

inline bool anyLane(Uints v) { return any(as<Bytes>(v)); }

// 0xFF where the bytes are equal, 0 elsewhere.
inline Bytes equal(Bytes a, Bytes b) { return as<Bytes>(a == b); }

// Whether lookUp is one instruction; where it is not, it goes byte by byte.
#if defined(__wasm_simd128__)
inline constexpr bool kLookUpAtOnce = true;
#else
inline constexpr bool kLookUpAtOnce = false;
#endif

// The byte of `table` at each of the indices, or 0 for an index past 15.
inline Bytes lookUp(Bytes table, Bytes indices) {
#if defined(__wasm_simd128__)
    return as<Bytes>(wasm_i8x16_swizzle(as<v128_t>(table), as<v128_t>(indices)));
#else
    Bytes out{};
    for (int i = 0; i < kBytes; ++i) out[i] = indices[i] < kBytes ? table[indices[i]] : 0;
    return out;
#endif
}

// 0xFF where the byte is in a set of 256 bits held in 32 bytes (byte
// value / 8, bit value % 8), 0 elsewhere.
inline Bytes inSet(const Bytes (&set)[2], Bytes values) {
    const Bytes byte = values >> 3;
    const Bytes bits = lookUp(set[0], byte) | lookUp(set[1], byte - 16);
    const Bytes bit = lookUp(Bytes{1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128}, values & 7);
    return as<Bytes>((bits & bit) != 0);
}

// The R, G, B bytes of each pixel, and its A byte.
inline Bytes colourLanes() {
    return Bytes{0xFF, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0};
}
inline Bytes alphaLanes() { return ~colourLanes(); }

// Bytes 0, 2, 4... and 1, 3, 5... widened to words, and put back together.
inline Words evenBytes(Bytes v) { return as<Words>(v) & 0x00FF; }
inline Words oddBytes(Bytes v) { return as<Words>(v) >> 8; }
inline Bytes fromEvenAndOdd(Words even, Words odd) { return as<Bytes>(even | (odd << 8)); }

}  // namespace runtime::vectors
