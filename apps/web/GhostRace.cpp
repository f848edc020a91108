#include "apps/web/GhostRace.h"

#include <algorithm>
#include <limits>

#include "apps/sim/session/RunRecord.h"
#include "apps/web/ChallengeResult.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/settings/SettingsStore.h"
#include "race/canvasmanager.h"
#include "race/gamemanager.h"

namespace race_web {

namespace {

/// The player's runner, as the ghost's replay follows it: child 0 of the participants.
const engine::Object* playerRunner() {
    const race::gamemanager* session = race::gamemanager::Instance.get();
    return session != nullptr && session->Particpants ? session->Particpants->child(0) : nullptr;
}

nlohmann::json point(const glm::vec3& p) { return nlohmann::json::array({p.x, p.y, p.z}); }

/// The player's place among those who qualified (1: first); past every place when not.
int placeOf(const race_app::RoundResult& result, const std::string& player) {
    const auto found = std::find(result.qualified.begin(), result.qualified.end(), player);
    return found == result.qualified.end() ? std::numeric_limits<int>::max()
                                           : static_cast<int>(found - result.qualified.begin()) + 1;
}

}  // namespace

GhostRace::GhostRace(engine::SettingsStore& settings, std::string levelsFolder, std::uint64_t seed)
    : settings_(settings), levelsFolder_(std::move(levelsFolder)), seed_(seed % (race_app::RunRecordLimits::kMaxSeed + 1)) {
    shown_ = settings_.getInt(kHiddenKey, 0) != 1;
}

std::string GhostRace::key(const char* name, int level) const { return std::string(name) + std::to_string(level); }

void GhostRace::roundStarted(engine::World& world, bool repeatedRound) {
    recorder_.reset();
    ghost_.reset();
    challenged_ = false;
    step_ = 0;
    ended_ = false;
    finishStep_.reset();
    recorded_ = false;
    line_ = nlohmann::json::array();
    if (repeatedRound || race::gamemanager::Instance == nullptr) return;
    // The recorder starts the round's random sequence from the seed, so the
    // round is its level, seed and input alone: what its ghost replays. A
    // challenge's round takes the link's seed, so it meets the sender's field.
    recorder_.emplace(world, challenge_ ? challenge_->record().seed : seed_);
    const race::canvasmanager* hud = race::canvasmanager::Instance.get();
    level_ = hud != nullptr ? hud->levelNo : 0;
    if (const engine::Object* runner = playerRunner()) line_.push_back(point(runner->position()));
    if (challenge_) {
        ghost_ = std::move(challenge_);
        challenge_.reset();
        challenged_ = true;
        return;
    }
    loadBest(level_);
}

void GhostRace::raceChallenge(race_app::GhostRunner ghost) { challenge_ = std::move(ghost); }

std::string GhostRace::challenger() const { return challenged_ && ghost_ ? ghost_->record().player : std::string(); }

// The stored run is played whole now, before the race's first step, so that
// every step of the race only looks its pose up.
void GhostRace::loadBest(int level) {
    const std::string text = settings_.getString(key(kBestRunKey, level), "");
    if (text.empty()) return;
    race_app::RunRecordRefusal refusal;
    const auto record = race_app::decodeRunRecord(text, refusal);
    std::string error;
    if (record) ghost_ = race_app::GhostRunner::replay(levelsFolder_, *record, {}, error);
    if (!ghost_) {
        // A run this build cannot play (an older build's, a damaged store) is
        // forgotten: the next round played becomes the best.
        engine::Log::write("the stored best run of level " + std::to_string(level) + " is not raced: " +
                           (record ? error : refusal.reason));
        settings_.setString(key(kBestRunKey, level), "");
    }
}

void GhostRace::stepped(engine::World& /*world*/) {
    if (!recorder_ || ended_) return;
    recorder_->afterStep();
    ++step_;
    const engine::Object* runner = playerRunner();
    if (!finishStep_ && runner != nullptr && race_app::hasQualified(*runner)) finishStep_ = step_;
    if (step_ % kLineSteps == 0 && runner != nullptr) line_.push_back(point(runner->position()));
    if (roundOver()) roundEnded();
}

bool GhostRace::roundOver() {
    const race::canvasmanager* hud = race::canvasmanager::Instance.get();
    if (hud == nullptr) return false;
    return (hud->winPanel && hud->winPanel->activeInHierarchy()) || (hud->failPanel && hud->failPanel->activeInHierarchy());
}

// The round is played again from its record to learn its place and finish
// as a ghost would show them; a better run than the stored one is kept.
void GhostRace::roundEnded() {
    ended_ = true;
    lastError_.clear();
    const auto text = race_app::encodeRound(*recorder_, lastError_);
    if (!text) return;
    lastRecord_ = *text;
    recorded_ = true;
    race_app::RunRecordRefusal refusal;
    const auto record = race_app::decodeRunRecord(*text, refusal);
    std::string error;
    const auto run = record ? race_app::GhostRunner::replay(levelsFolder_, *record, {}, error) : std::nullopt;
    if (!run) {
        lastError_ = record ? error : refusal.reason;
        return;
    }
    const int place = placeOf(run->result(), record->player);
    const int finish = run->finishStep().value_or(record->steps);
    const bool stored = !settings_.getString(key(kBestRunKey, level_), "").empty();
    const int bestPlace = settings_.getInt(key(kBestPlaceKey, level_), std::numeric_limits<int>::max());
    const int bestFinish = settings_.getInt(key(kBestStepsKey, level_), std::numeric_limits<int>::max());
    if (stored && (place > bestPlace || (place == bestPlace && finish >= bestFinish))) return;
    settings_.setString(key(kBestRunKey, level_), *text);
    settings_.setInt(key(kBestPlaceKey, level_), place);
    settings_.setInt(key(kBestStepsKey, level_), finish);
}

std::optional<race_app::GhostPose> GhostRace::pose() const {
    if (!shown_ || !ghost_) return std::nullopt;
    return ghost_->poseAt(ghostStep());
}

// Both runs' start steps are the steps on which the menu's start took
// effect; from there the countdown and the race take the same steps.
std::int64_t GhostRace::ghostStep() const {
    const std::int64_t theirs = ghost_->record().startStep;
    const auto mine = recorder_ ? recorder_->startStep() : std::nullopt;
    if (!mine) return std::min(step_, theirs);
    return step_ - *mine + theirs;
}

std::optional<std::int64_t> GhostRace::playerRaceSteps() const {
    const auto start = recorder_ ? recorder_->startStep() : std::nullopt;
    if (!start || !finishStep_) return std::nullopt;
    return *finishStep_ - *start;
}

std::optional<std::int64_t> GhostRace::ghostRaceSteps() const {
    const auto finish = ghost_ ? ghost_->finishStep() : std::nullopt;
    if (!finish) return std::nullopt;
    return std::int64_t{*finish} - ghost_->record().startStep;
}

std::optional<std::string> GhostRace::challengeLine() const {
    if (!challengeOver()) return std::nullopt;
    return race_web::challengeLine(challenger(), playerRaceSteps(), ghostRaceSteps());
}

std::optional<std::string> GhostRace::challengeRecord() const {
    if (!ended_ || !recorded_ || !finishStep_ || !roundOver()) return std::nullopt;
    return lastRecord_;
}

void GhostRace::setShown(bool shown) {
    shown_ = shown;
    settings_.setInt(kHiddenKey, shown ? 0 : 1);
}

nlohmann::json GhostRace::state() const {
    nlohmann::json state = {{"shown", shown_}, {"level", level_}, {"step", step_}, {"recording", recorder_.has_value()},
                            {"line", line_}, {"lastRecord", lastRecord_}, {"lastError", lastError_}};
    auto steps = [](const std::optional<std::int64_t>& n) { return n ? nlohmann::json(*n) : nlohmann::json(); };
    state["raceSteps"] = steps(playerRaceSteps());
    if (challenged_) state["challenge"] = {{"from", challenger()}, {"ghostRaceSteps", steps(ghostRaceSteps())}};
    if (ghost_) {
        nlohmann::json line = nlohmann::json::array();
        for (std::int64_t s = 0; s <= ghost_->steps(); s += kLineSteps) line.push_back(point(ghost_->poseAt(s).position));
        state["ghostLine"] = std::move(line);
        state["ghostSteps"] = ghost_->steps();
        if (const auto pose = this->pose()) state["ghostAt"] = point(pose->position);
    }
    return state;
}

}  // namespace race_web
