#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include <glm/glm.hpp>

namespace race_web {

/// How an effect's particles look and move.
enum class ParticleStyle {
    Dust,     ///< small puffs left behind at a runner's feet: they rise, grow and fade
    Confetti  ///< a fountain of coloured flakes that fly up, tumble and fall
};

/// One particle, in world space.
struct Particle {
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
    glm::vec4 color{1.0f};
    float age = 0.0f;
    float life = 1.0f;
    float size = 1.0f;
    float spin = 0.0f;  ///< degrees
};

/// The particles of one effect, simulated by the renderer only (the game
/// keeps just the effect's state). Particles live in world space, so a
/// moving emitter leaves a trail. Its own random numbers: drawing never
/// touches the game's seeded randomness.
class EffectParticles {
public:
    EffectParticles(ParticleStyle style, std::uint32_t seed) : style_(style), random_(seed) {}

    /// Advances by dt game seconds; while `emitting`, new particles are born
    /// at `origin` at `rate` a second, `size` across, tinted by `color`
    /// (white: the style's own colours).
    void update(float dt, bool emitting, glm::vec3 origin, float rate, float size, glm::vec4 color);

    [[nodiscard]] const std::vector<Particle>& particles() const noexcept { return particles_; }
    /// A particle's colour with its fade at its age.
    [[nodiscard]] glm::vec4 shownColor(const Particle& particle) const noexcept;
    /// Its drawn size at its age.
    [[nodiscard]] float shownSize(const Particle& particle) const noexcept;
    [[nodiscard]] ParticleStyle style() const noexcept { return style_; }

    /// At most this many particles live at once per effect.
    static constexpr std::size_t kMaxParticles = 160;

private:
    void emit(glm::vec3 origin, float size, glm::vec4 color);
    [[nodiscard]] float uniform(float low, float high);

    ParticleStyle style_;
    std::minstd_rand random_;
    std::vector<Particle> particles_;
    float owed_ = 0.0f;  ///< fractional particles carried to the next update
};

}  // namespace race_web
