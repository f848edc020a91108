#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "platform/audio/AudioSource.h"
#include "platform/core/Ref.h"

namespace engine {
class World;
}

namespace race_web {

/// A clip that sounds, by its name as the page's synthesiser knows it.
struct SoundClip {
    std::string name;
    float volume = 1.0f;
    friend bool operator==(const SoundClip&, const SoundClip&) = default;
};

/// What the page should play after a frame: the looping clips that sound
/// now, and the one-shot cues that start now.
struct SoundFrame {
    std::vector<SoundClip> loops;
    std::vector<SoundClip> shots;
    bool loopsChanged = false;  ///< loops differ from the last frame's
};

/// Turns the world into sound, frame by frame. The scenes' sound sources
/// speak for themselves: a looping source sounds while it plays (the
/// music), a one-shot clip starts when its source begins to play or is
/// started again (the hit, the lost race). The race's moments that have no
/// sound source of their own get a cue here: each countdown picture, the
/// "GO!" of the start, the
/// player qualifying, a runner named eliminated, the win panel; and while the
/// player's runner runs, footsteps, or splashes in water.
class SoundCues {
public:
    [[nodiscard]] SoundFrame update(const engine::World& world);

private:
    struct SourceState {
        engine::Ref<engine::AudioSource> source;
        bool playing = false;
        int count = 0;
    };

    void sources(const engine::World& world, SoundFrame& frame);
    void raceMoments(const engine::World& world, SoundFrame& frame);
    void running(SoundFrame& frame) const;

    std::unordered_map<const engine::AudioSource*, SourceState> seen_;
    std::vector<SoundClip> loops_;
    const void* scene_ = nullptr;  ///< the session the moments below belong to
    bool countdown_[3] = {false, false, false};
    bool qualified_ = false;
    bool winShown_ = false;
    bool goShown_ = false;
    std::string eliminated_;
};

}  // namespace race_web
