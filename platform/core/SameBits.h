#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace engine {

/// Bit equality of two values (signed zeros and NaN payloads told apart), for the
/// caches that keep a result while its inputs hold the same bits.
///
/// The values are compared four bytes at a time through fixed-size copies, which every
/// compiler turns into plain loads. A call to memcmp is not always expanded that way:
/// the WebAssembly build called the C library's byte loop for it, on every pose read.
template <class T>
[[nodiscard]] inline bool sameBits(const T& a, const T& b) noexcept {
    static_assert(std::is_trivially_copyable_v<T>);
    if constexpr (sizeof(T) % sizeof(std::uint32_t) == 0) {
        constexpr std::size_t kWords = sizeof(T) / sizeof(std::uint32_t);
        std::uint32_t x[kWords];
        std::uint32_t y[kWords];
        std::memcpy(x, &a, sizeof(T));
        std::memcpy(y, &b, sizeof(T));
        std::uint32_t differ = 0;
        for (std::size_t i = 0; i < kWords; ++i) differ |= x[i] ^ y[i];
        return differ == 0;
    } else {
        return std::memcmp(&a, &b, sizeof(T)) == 0;
    }
}

}  // namespace engine
