#pragma once

#include <cstdint>

namespace engine {

/// Seedable random numbers with the same sequence on every platform (no
/// standard-library distributions, whose results differ between libraries).
class Random {
public:
    explicit Random(std::uint64_t seed = 1) noexcept { setSeed(seed); }
    void setSeed(std::uint64_t seed) noexcept;

    /// Uniform integer in [low, high); low when the range is empty.
    [[nodiscard]] int range(int low, int high) noexcept;
    /// Uniform real in [low, high], both ends included.
    [[nodiscard]] float range(float low, float high) noexcept;
    /// Uniform real in [0, 1].
    [[nodiscard]] float value() noexcept;
    [[nodiscard]] std::uint32_t nextU32() noexcept;

private:
    std::uint64_t state_ = 0;
    std::uint64_t increment_ = 0;
};

}  // namespace engine
