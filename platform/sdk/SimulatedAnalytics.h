#pragma once

#include "platform/core/MainThreadQueue.h"
#include "platform/sdk/AnalyticsSdk.h"
#include "platform/sdk/SdkCallLog.h"

namespace engine {

/// Analytics without a service: records every call in the shared call log.
/// The dependency check completes with a settable status, posted to the
/// main-thread queue (so at the next frame, as a real check would complete
/// later), or at once when no queue is given.
class SimulatedAnalytics final : public AnalyticsSdk {
public:
    explicit SimulatedAnalytics(SdkCallLog& log, MainThreadQueue* completions = nullptr) noexcept
        : log_(log), completions_(completions) {}

    /// The status later checks complete with (Available at first).
    void setDependencyStatus(DependencyStatus status) noexcept { status_ = status; }

    void checkAndFixDependencies(DependencyCheckDone done) override;
    void logEvent(std::string_view name) override;

private:
    SdkCallLog& log_;
    MainThreadQueue* completions_;
    DependencyStatus status_ = DependencyStatus::Available;
};

}  // namespace engine
