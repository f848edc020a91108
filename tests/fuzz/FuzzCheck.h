#pragma once

// What the fuzz harnesses share: a check that stops the run at the first
// broken property (libFuzzer then keeps the input), and the input as text.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#define FUZZ_CHECK(condition)                                                              \
    do {                                                                                   \
        if (!(condition)) {                                                                \
            std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                  \
        }                                                                                  \
    } while (false)

namespace fuzz {

inline std::string_view asText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

/// Every refusal is one line of bounded length, whatever the input held:
/// messages quote previews of values, names and paths, never whole ones.
inline constexpr std::size_t kMaxMessageBytes = 1024;

inline void checkMessage(const std::string& message) {
    if (message.size() > kMaxMessageBytes)
        std::fprintf(stderr, "a message of %zu bytes: %.300s...\n", message.size(), message.c_str());
    FUZZ_CHECK(!message.empty());
    FUZZ_CHECK(message.size() <= kMaxMessageBytes);
}

}  // namespace fuzz
