/*
 * Produces repeatable random numbers from a 64-bit state. Each other draw goes through nextU32,
 * which advances the state, so the same seed and order of calls give the same results.
 */
#include "platform/core/Random.h"

#include <limits>

namespace engine {

// PCG32 (XSH RR): small, fast and good enough for game decisions.
void Random::setSeed(std::uint64_t seed) noexcept {
    state_ = 0;
    // The low bit keeps the increment odd, which the generator needs for its full period.
    increment_ = (seed << 1u) | 1u;
    static_cast<void>(nextU32());
    state_ += 0x853c49e6748fea9bULL ^ seed;
    static_cast<void>(nextU32());
}

std::uint32_t Random::nextU32() noexcept {
    const std::uint64_t old = state_;
    state_ = old * 6364136223846793005ULL + increment_;
    const auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
    const auto rot = static_cast<std::uint32_t>(old >> 59u);
    // The mask turns a shift by 32, undefined when rot is 0, into a shift by 0.
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

int Random::range(int low, int high) noexcept {
    if (high <= low) return low;
    // Widened first, since high - low can overflow int.
    const auto span = static_cast<std::uint32_t>(static_cast<std::int64_t>(high) - low);
    // Rejection keeps the draw unbiased for spans that do not divide 2^32.
    const std::uint32_t limit = std::numeric_limits<std::uint32_t>::max() -
                                (std::numeric_limits<std::uint32_t>::max() % span);
    // For a span of 10, limit is 4294967290, so the top six values are redrawn.
    std::uint32_t draw = nextU32();
    while (draw >= limit) draw = nextU32();
    return static_cast<int>(static_cast<std::int64_t>(low) + draw % span);
}

float Random::value() noexcept {
    return static_cast<float>(static_cast<double>(nextU32()) /
                              static_cast<double>(std::numeric_limits<std::uint32_t>::max()));
}

float Random::range(float low, float high) noexcept {
    if (high < low) return low;
    return low + (high - low) * value();
}

}  // namespace engine
