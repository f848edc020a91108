/*
 * Logs each analytics call and answers dependency checks with a preset status.
 */
#include "platform/sdk/SimulatedAnalytics.h"

#include <string>

namespace engine {

void SimulatedAnalytics::checkAndFixDependencies(DependencyCheckDone done) {
    log_.record("Analytics", "checkAndFixDependencies");
    if (!done) return;
    if (completions_ == nullptr) {
        done(status_);
        return;
    }
    // The status is copied now, so a later setDependencyStatus() does not alter this pending
    // answer.
    completions_->post([done = std::move(done), status = status_] { done(status); });
}

void SimulatedAnalytics::logEvent(std::string_view name) {
    log_.record("Analytics", "logEvent", {std::string(name)});
}

}  // namespace engine
