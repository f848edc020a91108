#pragma once

#include <optional>

#include <glm/glm.hpp>

#include "platform/core/Component.h"

namespace engine {

/// A particle effect (the win burst, running dust). The front end draws the
/// particles; here only its state is kept: playing or not, and the settings.
///
/// It shows with its object: play() on an inactive object does nothing, and
/// an effect whose object is hidden reads as not playing. A one-shot effect
/// (loop off) stops by itself `duration` seconds of game time after play().
class ParticleEffect final : public Component {
public:
    bool playOnAwake = true;
    bool loop = true;
    float duration = 5.0f;      ///< seconds of one cycle
    float startSize = 1.0f;     ///< particle size at birth
    glm::vec4 startColor{1.0f};
    float emissionRate = 10.0f;  ///< particles per second

    void onStart() override;
    void onFrame() override;
    [[nodiscard]] std::optional<FieldError> validate() const override;

    /// Starts emitting, from the beginning of a cycle; nothing when already
    /// playing or when the object is inactive.
    void play();
    /// Stops emitting.
    void stop() noexcept;
    [[nodiscard]] bool isPlaying() const noexcept;
    /// How many times play() has started the effect.
    [[nodiscard]] int playCount() const noexcept { return playCount_; }
    /// Game seconds since the effect last started.
    [[nodiscard]] float elapsed() const noexcept { return elapsed_; }

    /// Operations for scene events.
    void Play() { play(); }
    void Stop() { stop(); }

private:
    bool playing_ = false;
    float elapsed_ = 0.0f;
    int playCount_ = 0;
};

}  // namespace engine
