#include "race/gamemanager.h"

#include <algorithm>

#include "monetisation/LevelStats.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/render/ParticleEffect.h"
#include "race/CameraFollow.h"
#include "race/canvasmanager.h"
#include "race/levelloader.h"

namespace race {

using engine::Log;

thread_local engine::Ref<gamemanager> gamemanager::Instance;
thread_local bool gamemanager::levelRepeat = false;
thread_local std::int32_t gamemanager::destroyObject = 0;
thread_local std::int32_t gamemanager::killedno = 0;
thread_local std::vector<std::string> gamemanager::runnerNames;

void gamemanager::resetRoundState() noexcept {
    levelRepeat = false;
    destroyObject = 0;
    killedno = 0;
    runnerNames.clear();
}

std::optional<engine::FieldError> gamemanager::bindScene(const std::vector<engine::Object*>& roots) {
    loadRoots_ = roots;
    return std::nullopt;
}

std::optional<engine::FieldError> gamemanager::prepare() {
    const std::vector<engine::Object*> roots = std::move(loadRoots_);
    loadRoots_.clear();
    if (auto error = respawnPos.resolve(roots)) return engine::FieldError{"respawnPos", *error};
    return std::nullopt;
}

void gamemanager::onCreate() {
    Log::write(Log::text(levelRepeat));
    if (!Instance) Instance = this;
    if (popEffects) popEffects->setActive(false);
    Particpants = world().find("partcipants");
    repeatedRound_ = levelRepeat;
    // A fresh round of a level draws its runners' names anew.
    if (!levelRepeat) runnerNames.clear();
    if (levelRepeat && Particpants) {
        engine::Object* second = Particpants->child(1);
        if (second != nullptr && second->compareTag("AI")) ++killedno;
        takeKeptNames();  // by the scene file's order, before a runner goes
        Log::write(std::to_string(destroyObject));
        if (destroyObject != 0) {
            // A stale index that names no runner removes nobody.
            if (engine::Object* marked = Particpants->child(static_cast<std::size_t>(destroyObject)))
                world().destroyImmediate(*marked);
        }
        startMainCameraMove();
        Log::write(std::to_string(Particpants->childCount()));
    }
    if (Particpants)
        for (engine::Object* runner : Particpants->children()) playerList.emplace_back(runner);
    aS = object().getComponent<engine::AudioSource>();
}

// A repeated round races the runners of the first round less the one marked
// out; drawing their names again would hand the eliminated runner's name to
// another runner, so each takes the name it had.
void gamemanager::takeKeptNames() {
    const std::size_t count = std::min(runnerNames.size(), Particpants->childCount());
    for (std::size_t index = 0; index < count; ++index)
        if (!runnerNames[index].empty()) keptNames_.emplace_back(Particpants->child(index), runnerNames[index]);
}

const std::string* gamemanager::keptName(const engine::Object& runner) const {
    for (const auto& [kept, name] : keptNames_)
        if (kept.get() == &runner) return &name;
    return nullptr;
}

void gamemanager::keepName(const engine::Object& runner) {
    if (repeatedRound_ || !Particpants || runner.parent() != Particpants.get()) return;
    const auto index = static_cast<std::size_t>(runner.siblingIndex());
    if (runnerNames.size() <= index) runnerNames.resize(index + 1);
    runnerNames[index] = runner.name();
}

void gamemanager::startMainCameraMove() {
    for (CameraFollow* camera : world().findComponents<CameraFollow>())
        if (camera->mainCamera) camera->move = true;
}

void gamemanager::StartGameMethod() {
    levelRepeat = true;
    startSequence(WaitForGame());
}

engine::Sequence gamemanager::WaitForGame() {
    auto show = [this](std::size_t image, bool visible) {
        if (getSetGoImageList[image]) getSetGoImageList[image]->setActive(visible);
    };
    if (canvasmanager::Instance && canvasmanager::Instance->menuPanel)
        canvasmanager::Instance->menuPanel->setActive(false);
    show(0, true);
    co_await engine::waitSeconds(1.0);
    show(0, false);
    show(1, true);
    co_await engine::waitSeconds(1.0);
    show(1, false);
    show(2, true);
    co_await engine::waitSeconds(1.0);
    show(2, false);
    startMainCameraMove();
}

void gamemanager::Winmethod() {
    if (popEffects) popEffects->setActive(true);
    if (auto& stats = monetisation::LevelStats::instance) {
        // The level in play, under the statistics' own difficulty: the key
        // "<level><difficulty>" counts once, so each level is counted once.
        // Every won round reports, the first of a level as well as the
        // repeated round that completes it: the key is counted at the first
        // won round already (a level is left only by completing it), and the
        // statistics count a session for each won round, as they always have.
        stats->UpdateLevelPlayed(stats->difficulty, currentLevelNumber(world()));
    } else {
        // The boot objects hold the statistics; a level opened without them
        // still plays its win, only the count is missed.
        Log::error("no LevelStats: the won level is not counted");
    }
}

void gamemanager::reduceSize() {
    if (!popEffects) return;
    if (auto* effect = popEffects->getComponent<engine::ParticleEffect>()) effect->startSize = 0.2f;
}

}  // namespace race
