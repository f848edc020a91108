#include "monetisation/LevelStats.h"

#include "monetisation/Integration.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/settings/SettingsStore.h"
#include "platform/settings/StoredCounter.h"

namespace monetisation {

using engine::Log;

thread_local engine::Ref<LevelStats> LevelStats::instance;

void LevelStats::onCreate() {
    if (instance && instance.get() != this) {
        world().destroyImmediate(object());
        return;
    }
    instance = this;
    world().dontDestroyOnLoad(object());
}

void LevelStats::onStart() {
    if (const auto* store = world().service<engine::SettingsStore>())
        levelsPlayed = store->getInt("LevelsPlayed", 0);
}

void LevelStats::UpdateLevelPlayed(const std::string& diff, int level) {
    auto* store = world().service<engine::SettingsStore>();
    if (store == nullptr) return;
    // The integration is part of the same boot objects; without it the
    // counts are still kept and only the milestone walks are missed.
    const std::string levelKey = std::to_string(level) + diff;
    if (store->getInt(levelKey, 0) == 0 && Level_Based_Game) {
        store->setInt(levelKey, 1);
        levelsPlayed = engine::countedOnce(levelsPlayed);
        store->setInt("LevelsPlayed", levelsPlayed);
        Log::write("Levels played   " + std::to_string(levelsPlayed));
        if (Integration::instance) Integration::instance->OnLevelReached(levelsPlayed);
    } else {
        Log::write("level completed previously");
    }
    if (Session_Based_Game) {
        // Read afresh every time: the round navigation adds to it as well.
        const int sessions = engine::addOneToStoredCount(*store, "SessionsPlayed");
        Log::write(std::to_string(sessions));
        if (Integration::instance) Integration::instance->OnSessionReached(sessions);
    }
}

}  // namespace monetisation
