#include "platform/audio/AudioSource.h"

namespace engine {

// The before-first-frame call comes when the source is first switched on, so a
// source that starts off plays its clip when game code switches it on.
void AudioSource::onStart() {
    if (playOnAwake) play();
}

std::optional<FieldError> AudioSource::validate() const {
    if (!(volume >= 0.0f && volume <= 1.0f)) return FieldError{"volume", "must be between 0 and 1"};
    return std::nullopt;
}

void AudioSource::play() {
    if (!isActiveAndEnabled()) return;
    playing_ = true;
    ++playCount_;
}

void AudioSource::stop() noexcept { playing_ = false; }

bool AudioSource::isPlaying() const noexcept { return playing_ && isActiveAndEnabled(); }

}  // namespace engine
