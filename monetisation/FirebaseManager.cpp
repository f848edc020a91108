/*
 * Keeps one instance alive across scene loads and, from its onStart, logs the login event once the
 * SDK reports its dependencies as available.
 */
#include "monetisation/FirebaseManager.h"

#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/sdk/AnalyticsSdk.h"

namespace monetisation {

thread_local engine::Ref<FirebaseManager> FirebaseManager::instance;

void FirebaseManager::onCreate() {
    if (instance && instance.get() != this) {
        // Leaving before instance is assigned keeps the first copy as the singleton.
        world().destroyImmediate(object());
        return;
    }
    instance = this;
    world().dontDestroyOnLoad(object());
}

void FirebaseManager::onStart() {
    auto* analytics = world().service<engine::AnalyticsSdk>();
    if (analytics == nullptr) return;
    // The SDK is looked up again when the check completes, which is later.
    engine::Ref<FirebaseManager> self(this);
    analytics->checkAndFixDependencies([self](engine::DependencyStatus status) {
        // The reference is tested first, since this object may be gone by the time the answer
        // comes.
        if (!self || status != engine::DependencyStatus::Available) return;
        if (auto* sdk = self->world().service<engine::AnalyticsSdk>())
            sdk->logEvent(engine::AnalyticsSdk::kEventLogin);
    });
}

}  // namespace monetisation
