/*
 * Swaps the thread's game singletons and round values out for the life of one scope and puts them
 * back at its end. The constructor empties each singleton reference into a member, copies or moves
 * out the plain round values and then resets the round; the destructor writes all of them back.
 * Nested scopes each restore what they found, so they have to close in reverse order of opening.
 */
#include "apps/sim/session/GameStaticsScope.h"

#include <utility>

#include "extras/materialmanager.h"
#include "monetisation/FirebaseManager.h"
#include "monetisation/GoogleAdMobController.h"
#include "monetisation/Integration.h"
#include "monetisation/LevelStats.h"
#include "race/AudioManager.h"
#include "race/canvasmanager.h"
#include "race/gamemanager.h"

namespace race_app {

namespace {
thread_local int openScopes = 0;

/// Moves a singleton's reference out, leaving it empty.
template <class T>
engine::Ref<T> takeRef(engine::Ref<T>& held) {
    // The copy comes before the clearing, so the object keeps an owner throughout and is not lost
    // when the static lets go.
    engine::Ref<T> taken = held;
    held = engine::Ref<T>();
    return taken;
}
}  // namespace

GameStaticsScope::GameStaticsScope()
    : session_(takeRef(race::gamemanager::Instance)),
      hud_(takeRef(race::canvasmanager::Instance)),
      audio_(takeRef(race::AudioManager::Instance)),
      ads_(takeRef(monetisation::GoogleAdMobController::AdmobManager)),
      analytics_(takeRef(monetisation::FirebaseManager::instance)),
      attribution_(takeRef(monetisation::Integration::instance)),
      stats_(takeRef(monetisation::LevelStats::instance)),
      theme_(takeRef(extras::materialmanager::Implement)),
      levelRepeat_(race::gamemanager::levelRepeat),
      destroyObject_(race::gamemanager::destroyObject),
      killedno_(race::gamemanager::killedno),
      runnerNames_(std::move(race::gamemanager::runnerNames)) {
    // Runs after the initialisers, so what they saved are the interrupted round's values and not
    // the reset ones.
    race::gamemanager::resetRoundState();
    ++openScopes;
}

int GameStaticsScope::depth() noexcept { return openScopes; }

GameStaticsScope::~GameStaticsScope() {
    --openScopes;
    // Overwrites whatever the second world left in the statics.
    race::gamemanager::Instance = session_;
    race::canvasmanager::Instance = hud_;
    race::AudioManager::Instance = audio_;
    monetisation::GoogleAdMobController::AdmobManager = ads_;
    monetisation::FirebaseManager::instance = analytics_;
    monetisation::Integration::instance = attribution_;
    monetisation::LevelStats::instance = stats_;
    extras::materialmanager::Implement = theme_;
    race::gamemanager::levelRepeat = levelRepeat_;
    race::gamemanager::destroyObject = destroyObject_;
    race::gamemanager::killedno = killedno_;
    race::gamemanager::runnerNames = std::move(runnerNames_);
}

}  // namespace race_app
