#include "apps/sim/session/RunRecorder.h"

#include "platform/core/Utf8.h"
#include "platform/core/World.h"
#include "platform/settings/SettingsStore.h"
#include "race/canvasmanager.h"
#include "race/gamemanager.h"
#include "race/levelloader.h"

namespace race_app {

namespace {
constexpr const char* kPlayerNameKey = "PlayerName";
constexpr const char* kDefaultName = "Player";
}  // namespace

std::string playerNameOf(const engine::World& world) {
    const auto* settings = world.service<engine::SettingsStore>();
    const std::string name = settings != nullptr ? settings->getString(kPlayerNameKey, kDefaultName) : kDefaultName;
    return name.empty() ? kDefaultName : name;
}

std::string recordedName(std::string_view name) {
    std::size_t fits = 0;
    while (fits < name.size()) {
        char32_t codePoint = 0;
        const std::size_t length = engine::decodeUtf8(name.substr(fits), codePoint);
        if (length == 0 || fits + length > RunRecordLimits::kMaxNameBytes) break;
        fits += length;
    }
    return std::string(name.substr(0, fits));
}

RunRecorder::RunRecorder(engine::World& world, std::uint64_t seed)
    : world_(world), session_(race::gamemanager::Instance) {
    const race::canvasmanager* hud = race::canvasmanager::Instance.get();
    record_.level = hud != nullptr ? hud->levelNo : race::currentLevelNumber(world);
    record_.seed = seed;
    world.random().setSeed(seed);
    record_.startStep = 0;
    repeatedRound_ = race::gamemanager::levelRepeat;
    down_ = world.input().down();
    // A touch held as the scene came up is a press of its first step: the
    // race ignores the difference until the start.
    if (down_) {
        record_.touches.push_back(1);
        ++touchesSeen_;
    }
}

void RunRecorder::afterStep() {
    ++record_.steps;
    if (race::gamemanager::Instance != session_) leftScene_ = true;
    // The start control sets the round state's levelRepeat, which a first
    // round starts without; it was clicked before this step.
    if (!started_ && !repeatedRound_ && race::gamemanager::levelRepeat) {
        started_ = true;
        record_.startStep = record_.steps;
    }
    const bool wasDown = down_;
    down_ = world_.input().down();
    noteTouch(wasDown);
}

// A frame's touch as the game saw it (pressed, released, and down at its
// end) becomes the fewest touches that give it: a frame that was pressed
// and released starting up was a tap (and a press again if it ends down).
void RunRecorder::noteTouch(bool wasDown) {
    const engine::Input& input = world_.input();
    std::vector<bool> downs;  // the touches of this frame, true for a press
    if (!wasDown) {
        if (input.pressed()) downs.push_back(true);
        if (input.pressed() && input.released()) downs.push_back(false);
        if (input.pressed() && input.released() && down_) downs.push_back(true);
    } else {
        if (input.released()) downs.push_back(false);
        if (input.released() && input.pressed()) downs.push_back(true);
        if (input.released() && input.pressed() && !down_) downs.push_back(false);
    }
    for (std::size_t i = 0; i < downs.size(); ++i) {
        ++touchesSeen_;
        if (record_.touches.size() < RunRecordLimits::kMaxTouches) record_.touches.push_back(record_.steps);
    }
}

std::optional<RunRecord> RunRecorder::record(std::string& error) const {
    if (!session_) {
        error = "the run did not start on a race level's scene (give --level N)";
        return std::nullopt;
    }
    if (leftScene_) {
        error = "the run went on to another scene: a record holds one round of one level";
        return std::nullopt;
    }
    if (repeatedRound_) {
        error = "a repeated round cannot be recorded: its field depends on the round before it";
        return std::nullopt;
    }
    if (!started_) {
        error = "the round was not started from its menu: there is nothing to record";
        return std::nullopt;
    }
    if (touchesSeen_ > RunRecordLimits::kMaxTouches) {
        error = "the round has " + std::to_string(touchesSeen_) + " touches, more than a record holds (" +
                std::to_string(RunRecordLimits::kMaxTouches) + ")";
        return std::nullopt;
    }
    RunRecord record = record_;
    record.player = recordedName(playerNameOf(world_));
    if (auto fault = checkRunRecord(record)) {
        error = "the round makes no record: " + *fault;
        return std::nullopt;
    }
    return record;
}

}  // namespace race_app
