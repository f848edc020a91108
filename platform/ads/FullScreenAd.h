#pragma once

#include <functional>

#include "platform/ads/AdTypes.h"

namespace engine {

/// What a full-screen ad tells its owner. Each may be empty. The SDK runs
/// them on the main thread, at the start of a frame after the event.
struct FullScreenAdEvents {
    std::function<void()> opened;      ///< the ad covers the screen
    std::function<void()> closed;      ///< the user closed it
    std::function<void()> impression;  ///< an impression was recorded
    std::function<void()> clicked;
    std::function<void(const AdError&)> failedToShow;
    std::function<void(const AdValue&)> paid;  ///< the impression's value
};

/// A loaded full-screen ad (interstitial, rewarded, app-open). Main thread only.
class FullScreenAd {
public:
    FullScreenAd() = default;
    virtual ~FullScreenAd() = default;
    FullScreenAd(const FullScreenAd&) = delete;
    FullScreenAd& operator=(const FullScreenAd&) = delete;

    /// Subscriptions: set the members before showing.
    FullScreenAdEvents events;

    /// Loaded, neither shown nor destroyed yet: a show would be attempted.
    [[nodiscard]] virtual bool canShowAd() const = 0;
    /// Shows the ad; the outcome comes as events (opened, or failedToShow).
    virtual void show() = 0;
    /// Frees the ad; no event of it runs afterwards. Harmless when repeated.
    virtual void destroy() = 0;
    [[nodiscard]] virtual ResponseInfo responseInfo() const = 0;
};

}  // namespace engine
