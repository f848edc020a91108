/*
 * Keeps an effect's play state as a flag plus a game-time clock. play() sets the flag and zeroes
 * the clock, onFrame() advances it and ends one-shot effects.
 */
#include "platform/render/ParticleEffect.h"

#include <cmath>

#include "platform/core/Object.h"

namespace engine {

void ParticleEffect::onStart() {
    if (playOnAwake) play();
}

void ParticleEffect::onFrame() {
    if (!playing_) return;
    elapsed_ += deltaTime();
    // With duration 5, the first frame that brings the clock to 5 or more clears the flag;
    // elapsed_ then keeps its last value until play().
    if (!loop && elapsed_ >= duration) playing_ = false;
}

std::optional<FieldError> ParticleEffect::validate() const {
    // The negated comparison also rejects NaN, for which every ordering test is false.
    if (!(duration > 0.0f) || !std::isfinite(duration)) return FieldError{"duration", "must be positive"};
    if (!(startSize >= 0.0f)) return FieldError{"startSize", "must not be negative"};
    if (!(emissionRate >= 0.0f)) return FieldError{"emissionRate", "must not be negative"};
    return std::nullopt;
}

void ParticleEffect::play() {
    if (playing_ || !object().activeInHierarchy()) return;
    playing_ = true;
    elapsed_ = 0.0f;
    ++playCount_;
}

void ParticleEffect::stop() noexcept { playing_ = false; }

bool ParticleEffect::isPlaying() const noexcept { return playing_ && object().activeInHierarchy(); }

}  // namespace engine
