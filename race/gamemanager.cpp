#include "race/gamemanager.h"

#include "monetisation/LevelStats.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/render/ParticleEffect.h"
#include "race/CameraFollow.h"
#include "race/canvasmanager.h"

namespace race {

using engine::Log;

thread_local engine::Ref<gamemanager> gamemanager::Instance;
thread_local bool gamemanager::levelRepeat = false;
thread_local std::int32_t gamemanager::destroyObject = 0;
thread_local std::int32_t gamemanager::killedno = 0;

void gamemanager::resetRoundState() noexcept {
    levelRepeat = false;
    destroyObject = 0;
    killedno = 0;
}

void gamemanager::onCreate() {
    Log::write(Log::text(levelRepeat));
    if (!Instance) Instance = this;
    if (popEffects) popEffects->setActive(false);
    Particpants = world().find("partcipants");
    if (levelRepeat && Particpants) {
        engine::Object* second = Particpants->child(1);
        if (second != nullptr && second->compareTag("AI")) ++killedno;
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
    if (monetisation::LevelStats::instance) {
        monetisation::LevelStats::instance->UpdateLevelPlayed("", 0);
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
