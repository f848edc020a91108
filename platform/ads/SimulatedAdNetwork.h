#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ads/AdDelivery.h"
#include "platform/ads/AdSdk.h"
#include "platform/ads/SimulatedAdSettings.h"
#include "platform/core/MainThreadQueue.h"

namespace engine {

namespace detail {
struct AdNetworkCore;
}

/// The ad SDK without a network: it serves, shows and closes ads as its
/// settings say or as a test scripts it, records every call, and answers
/// through an AdDelivery to the main thread. Ads are numbered from 1 in the
/// order they are made ("interstitial#1", "banner#2").
///
/// Settings, scripting and the user's actions may come from any thread; the
/// AdSdk calls and the ads' own calls are main-thread only. It must be
/// destroyed, or stop() called, before the main-thread queue dies.
class SimulatedAdNetwork final : public AdSdk {
public:
    /// With the build's delivery (a worker thread natively, none on the web).
    explicit SimulatedAdNetwork(MainThreadQueue& queue, SimulatedAdSettings settings = {});
    /// With a delivery of the caller's choice.
    SimulatedAdNetwork(MainThreadQueue& queue, std::unique_ptr<AdDelivery> delivery,
                       SimulatedAdSettings settings = {});
    ~SimulatedAdNetwork() override;

    // --- the SDK ----------------------------------------------------------------
    void setiOSAppPauseOnBackground(bool pause) override;
    void setRequestConfiguration(const RequestConfiguration& configuration) override;
    void initialize(InitializationDone done) override;
    void postToMainThread(std::function<void()> work) override;
    void loadInterstitial(std::string_view adUnitId, const AdRequest& request,
                          LoadDone<InterstitialAd> done) override;
    void loadRewarded(std::string_view adUnitId, const AdRequest& request, LoadDone<RewardedAd> done) override;
    void loadAppOpen(std::string_view adUnitId, ScreenOrientation orientation, const AdRequest& request,
                     LoadDone<AppOpenAd> done) override;
    [[nodiscard]] std::shared_ptr<BannerView> createBanner(std::string_view adUnitId, AdSize size,
                                                           AdPosition position) override;
    void openAdInspector(InspectorDone done) override;

    // --- settings and scripting (any thread) --------------------------------------
    void setSettings(SimulatedAdSettings settings);
    [[nodiscard]] SimulatedAdSettings settings() const;
    /// The next load of `format` answers so, before the settings apply again.
    void scriptLoad(AdFormat format, ScriptedLoad load);
    /// The next show of `format` fails with this message.
    void scriptShowFailure(AdFormat format, std::string message);

    // --- the user (any thread) ------------------------------------------------------
    /// The full-screen ad on the screen, if any.
    [[nodiscard]] std::optional<AdFormat> adOnScreen() const;
    /// The user closes the ad on the screen (a rewarded one earns its reward
    /// first when the settings grant it). False when none is shown.
    bool closeAd();
    /// The user taps the ad on the screen. False when none is shown.
    bool clickAd();

    // --- what was asked (any thread) --------------------------------------------------
    /// Calls kept by default: a session of any length keeps its memory flat,
    /// and a test still sees every call of what it plays.
    static constexpr std::size_t kKeptRequests = 1024;
    /// The latest calls (at most the limit), in order, e.g.
    /// "loadInterstitial(unit, keywords=[k])".
    [[nodiscard]] std::vector<std::string> requests() const;
    /// How many of the oldest calls were dropped to stay within the limit.
    [[nodiscard]] std::size_t forgottenRequests() const;
    /// Keeps at most `limit` calls from now on (kKeptRequests at first).
    void keepRequests(std::size_t limit);
    [[nodiscard]] RequestConfiguration requestConfiguration() const;
    /// Banners created and not destroyed.
    [[nodiscard]] int liveBannerCount() const;

    /// Blocks until every answer due by now waits in the main-thread queue
    /// (see AdDelivery::flush).
    void flush();
    /// Stops answering: nothing more reaches the queue once this returns.
    void stop();

private:
    std::shared_ptr<detail::AdNetworkCore> core_;
};

}  // namespace engine
