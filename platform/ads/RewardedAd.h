#pragma once

#include <functional>

#include "platform/ads/FullScreenAd.h"

namespace engine {

/// A loaded rewarded ad: the user earns a reward by watching it.
class RewardedAd : public FullScreenAd {
public:
    using RewardEarned = std::function<void(const Reward&)>;

    /// Shows the ad; `earned` runs (main thread) when the user has earned the
    /// reward, before the closed event. It may never run.
    virtual void show(RewardEarned earned) = 0;
    void show() override { show(RewardEarned{}); }
};

}  // namespace engine
