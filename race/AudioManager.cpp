/*
 * Claims a per-thread Instance in onCreate(); a later duplicate destroys its own object and
 * returns before it can replace Instance.
 */
#include "race/AudioManager.h"

#include "platform/core/Object.h"
#include "platform/core/World.h"

namespace race {

thread_local engine::Ref<AudioManager> AudioManager::Instance;

void AudioManager::onCreate() {
    if (Instance && Instance.get() != this) {
        world().destroyImmediate(object());
        return;
    }
    Instance = this;
    world().dontDestroyOnLoad(object());
}

}  // namespace race
