#pragma once

#include "platform/sdk/AdjustSdk.h"
#include "platform/sdk/SdkCallLog.h"

namespace engine {

/// "Adjust" without a service: records every call in the shared call log.
class SimulatedAdjust final : public AdjustSdk {
public:
    explicit SimulatedAdjust(SdkCallLog& log) noexcept : log_(log) {}

    void start(const AdjustConfig& config) override;
    void trackEvent(std::string_view eventToken) override;
    void trackAdRevenue(const AdjustAdRevenue& revenue) override;

    /// Whether start() has been called in this run.
    [[nodiscard]] bool started() const noexcept { return started_; }

private:
    SdkCallLog& log_;
    bool started_ = false;
};

}  // namespace engine
