/*
 * Compares the world with what the previous call saw and reports the differences as one-shot cues,
 * while the looping clips are listed afresh on each call. The members hold that previous state, so
 * update() has to run once per frame on the same instance: a change that comes and goes between
 * two calls is not heard. Audio sources, race moments and the running player are read in turn, and
 * they append to one shared frame.
 */
#include "apps/web/SoundCues.h"

#include <algorithm>

#include "platform/anim/Animator.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "race/GoSign.h"
#include "race/canvasmanager.h"
#include "race/gamemanager.h"

namespace race_web {

namespace {
constexpr float kCueVolume = 0.8f;
constexpr float kStepsVolume = 0.35f;

bool shown(const engine::Ref<engine::Object>& object) { return object && object->activeInHierarchy(); }
}  // namespace

SoundFrame SoundCues::update(const engine::World& world) {
    SoundFrame frame;
    sources(world, frame);
    raceMoments(world, frame);
    running(frame);
    // Compared after both sources() and running() have added their loops. The comparison covers
    // names, volumes and order, so a mere volume change also counts.
    frame.loopsChanged = frame.loops != loops_;
    loops_ = frame.loops;
    return frame;
}

void SoundCues::sources(const engine::World& world, SoundFrame& frame) {
    std::unordered_map<const engine::AudioSource*, SourceState> now;
    for (engine::AudioSource* source : world.findComponents<engine::AudioSource>()) {
        if (source->clip.empty()) continue;
        const bool playing = source->isPlaying();
        if (source->loop) {
            if (playing) frame.loops.push_back({source->clip, source->volume});
        } else {
            // A source seen before (the same one, not a new one at a reused address).
            const auto it = seen_.find(source);
            const bool known = it != seen_.end() && it->second.source.get() == source;
            const bool wasPlaying = known && it->second.playing;
            const int lastCount = known ? it->second.count : 0;
            // A source starts a shot when it was silent or unknown before, or when its play count
            // rose while it kept playing: from 1 to 2 gives one shot, and so does 1 to 3.
            if (playing && (!wasPlaying || source->playCount() > lastCount))
                frame.shots.push_back({source->clip, source->volume});
        }
        // Looping sources are recorded too, so one that stops looping in mid-play is not taken for
        // a new start.
        now[source] = SourceState{engine::Ref<engine::AudioSource>(source), playing, source->playCount()};
    }
    seen_ = std::move(now);
}

void SoundCues::raceMoments(const engine::World& world, SoundFrame& frame) {
    const race::gamemanager* session = race::gamemanager::Instance.get();
    const race::canvasmanager* hud = race::canvasmanager::Instance.get();
    // A new level scene starts its moments afresh.
    if (session != scene_) {
        scene_ = session;
        std::fill(std::begin(countdown_), std::end(countdown_), false);
        qualified_ = winShown_ = goShown_ = false;
        eliminated_.clear();
    }
    // Comes after the reset above, so that losing the session also clears the remembered moments.
    if (session == nullptr) return;
    for (std::size_t i = 0; i < session->getSetGoImageList.size(); ++i) {
        const bool on = shown(session->getSetGoImageList[i]);
        if (on && !countdown_[i]) frame.shots.push_back({"countdown", kCueVolume});
        countdown_[i] = on;
    }
    const auto signs = world.findComponents<race::GoSign>();
    const bool go = std::any_of(signs.begin(), signs.end(), [](const race::GoSign* sign) {
        return sign->object().activeInHierarchy();
    });
    if (go && !goShown_) frame.shots.push_back({"go", kCueVolume});
    goShown_ = go;
    if (session->rotate && !qualified_) frame.shots.push_back({"qualify", kCueVolume});
    qualified_ = session->rotate;
    if (hud == nullptr) return;
    const std::string eliminated = hud->eliminatedText ? hud->eliminatedText->getText() : std::string();
    // A different name cues again even if the text never went blank between them; the same name
    // needs a blank first.
    if (!eliminated.empty() && eliminated != eliminated_) frame.shots.push_back({"eliminated", kCueVolume});
    eliminated_ = eliminated;
    const bool win = shown(hud->winPanel);
    if (win && !winShown_) frame.shots.push_back({"win", kCueVolume});
    winShown_ = win;
}

void SoundCues::running(SoundFrame& frame) const {
    const race::gamemanager* session = race::gamemanager::Instance.get();
    if (session == nullptr || !session->gameStart || !session->playerPos) return;
    const engine::Object* model = session->playerPos->child(0);
    const auto* animator = model != nullptr ? model->getComponent<engine::Animator>() : nullptr;
    if (animator == nullptr || !animator->getBool("run")) return;
    // Swimming only picks the clip: without "run" the check above has already returned, so a
    // swimmer who is not running is silent.
    frame.loops.push_back({animator->getBool("swim") ? "swim" : "footsteps", kStepsVolume});
}

}  // namespace race_web
