#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

namespace engine {

namespace detail {

template <class Word>
[[nodiscard]] inline Word wordAt(const void* value, std::size_t offset) noexcept {
    Word word;
    std::memcpy(&word, static_cast<const unsigned char*>(value) + offset, sizeof word);
    return word;
}

/// The eight-byte words of a and b, then a four-byte tail, compared in one expression.
template <std::size_t Size, std::size_t... I>
[[nodiscard]] inline bool sameWords(const void* a, const void* b, std::index_sequence<I...>) noexcept {
    std::uint64_t differ = ((wordAt<std::uint64_t>(a, I * 8) ^ wordAt<std::uint64_t>(b, I * 8)) | ... | 0u);
    if constexpr (Size % 8 != 0)
        differ |= wordAt<std::uint32_t>(a, Size - 4) ^ wordAt<std::uint32_t>(b, Size - 4);
    return differ == 0;
}

}  // namespace detail

/// Bit equality of two values (signed zeros and NaN payloads told apart), for the
/// caches that keep a result while its inputs hold the same bits.
///
/// The values are compared a word at a time through fixed-size copies, which every
/// compiler turns into plain loads. A call to memcmp is not always expanded that way:
/// the WebAssembly build called the C library's byte loop for it, on every pose read.
template <class T>
[[nodiscard]] inline bool sameBits(const T& a, const T& b) noexcept {
    static_assert(std::is_trivially_copyable_v<T>);
    if constexpr (sizeof(T) % 4 == 0) {
        return detail::sameWords<sizeof(T)>(&a, &b, std::make_index_sequence<sizeof(T) / 8>{});
    } else {
        return std::memcmp(&a, &b, sizeof(T)) == 0;
    }
}

}  // namespace engine
