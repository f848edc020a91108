#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/ads/AdTypes.h"
#include "platform/ads/AppOpenAd.h"
#include "platform/ads/BannerView.h"
#include "platform/ads/InterstitialAd.h"
#include "platform/ads/RewardedAd.h"

namespace engine {

/// The advertising SDK. A world service (`world.setService<AdSdk>`).
///
/// Calls are made on the main thread. Every completion and every ad event
/// runs on the main thread too, posted through the world's main-thread queue:
/// never inside the call that caused it, and at the start of a frame, whatever
/// thread the network answered on.
class AdSdk {
public:
    using InitializationDone = std::function<void(const InitializationStatus&)>;
    /// A load's completion: an ad, or an error, or (no fill) neither.
    template <class Ad>
    using LoadDone = std::function<void(std::shared_ptr<Ad>, std::optional<AdError>)>;
    using InspectorDone = std::function<void(std::optional<AdError>)>;

    AdSdk() = default;
    virtual ~AdSdk() = default;
    AdSdk(const AdSdk&) = delete;
    AdSdk& operator=(const AdSdk&) = delete;

    /// iOS only: pause the app while a full-screen ad is shown.
    virtual void setiOSAppPauseOnBackground(bool pause) = 0;
    virtual void setRequestConfiguration(const RequestConfiguration& configuration) = 0;
    virtual void initialize(InitializationDone done) = 0;
    /// Runs work on the main thread at the start of the next frame.
    virtual void postToMainThread(std::function<void()> work) = 0;

    virtual void loadInterstitial(std::string_view adUnitId, const AdRequest& request,
                                  LoadDone<InterstitialAd> done) = 0;
    virtual void loadRewarded(std::string_view adUnitId, const AdRequest& request,
                              LoadDone<RewardedAd> done) = 0;
    virtual void loadAppOpen(std::string_view adUnitId, ScreenOrientation orientation,
                             const AdRequest& request, LoadDone<AppOpenAd> done) = 0;
    /// A banner at a position of the screen, not loaded yet.
    [[nodiscard]] virtual std::shared_ptr<BannerView> createBanner(std::string_view adUnitId, AdSize size,
                                                                   AdPosition position) = 0;
    virtual void openAdInspector(InspectorDone done) = 0;
};

}  // namespace engine
