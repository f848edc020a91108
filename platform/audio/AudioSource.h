#pragma once

#include <optional>
#include <string>

#include "platform/core/Component.h"

namespace engine {

/// A sound an object makes. The front end plays the clip; here the state is
/// kept: a source sounds while it is playing and switched on (enabled, on an
/// active object), and every start is counted so that a one-shot clip can be
/// restarted by the front end.
class AudioSource final : public Component {
public:
    std::string clip;    ///< the clip's name as the front end knows it
    float volume = 1.0f;  ///< 0 to 1
    bool loop = false;
    bool playOnAwake = true;

    void onStart() override;
    [[nodiscard]] std::optional<FieldError> validate() const override;

    /// Starts the clip from its beginning; nothing while the source is
    /// switched off or its object inactive.
    void play();
    void stop() noexcept;
    /// Playing and switched on: what the player hears.
    [[nodiscard]] bool isPlaying() const noexcept;
    /// How many times the clip has been started.
    [[nodiscard]] int playCount() const noexcept { return playCount_; }

    /// Operations for scene events.
    void Play() { play(); }
    void Stop() { stop(); }

private:
    bool playing_ = false;
    int playCount_ = 0;
};

}  // namespace engine
