#pragma once

#include <functional>

#include "platform/ads/AdTypes.h"

namespace engine {

/// What a banner tells its owner; each may be empty. Run on the main thread.
struct BannerEvents {
    std::function<void()> loaded;
    std::function<void(const AdError&)> loadFailed;
    std::function<void()> impression;
    std::function<void()> clicked;
    std::function<void()> opened;  ///< its landing page covers the app
    std::function<void()> closed;  ///< back from the landing page
    std::function<void(const AdValue&)> paid;
};

/// A banner placed on the screen. Main thread only.
class BannerView {
public:
    BannerView() = default;
    virtual ~BannerView() = default;
    BannerView(const BannerView&) = delete;
    BannerView& operator=(const BannerView&) = delete;

    /// Subscriptions: set the members before loading.
    BannerEvents events;

    /// Loads (and shows) an ad into the banner; the outcome comes as events.
    virtual void loadAd(const AdRequest& request) = 0;
    /// Removes the banner from the screen; no event runs afterwards.
    virtual void destroy() = 0;
};

}  // namespace engine
