#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>

#include "monetisation/APIDataRef.h"
#include "platform/ads/AdSdk.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/device/Clock.h"

namespace engine {
class SettingsStore;
}

namespace monetisation {

/// The game's way to the ad SDK: sets it up, keeps one interstitial and one
/// rewarded ad loaded, shows the interstitial between rounds and calls the
/// caller back when it is over, counts closed interstitials ("AdClose") for
/// the attribution services and reports the revenue of paid impressions. It
/// also serves app-open and banner ads, the ad inspector and the consent
/// scene. A persistent singleton.
///
/// World services used: AdSdk, SettingsStore, AnalyticsSdk, SingularSdk,
/// AdjustSdk, AppConfig (test device, banner unit, request keyword) and
/// Device (the clock). The SDK promises to answer on the main thread; a
/// notification that comes from another thread all the same is posted there,
/// so every handler here runs on the main thread.
///
/// Each interstitial and rewarded notification is tied to the ad (and each
/// load completion to the request) it belongs to: a close or show failure of
/// an ad that is not the one on the screen (a repeat, a late one of an earlier
/// ad) and an answer to a superseded request are ignored, a stray close or
/// failure logged once per ad. A close that never comes is recovered: see
/// onFrame.
class GoogleAdMobController final : public engine::Component {
public:
    using Callback = std::function<void()>;

    /// The singleton; empty until the first instance is created.
    static thread_local engine::Ref<GoogleAdMobController> AdmobManager;

    /// Life of a loaded app-open ad.
    const std::chrono::hours APPOPEN_TIMEOUT{4};
    /// When the held app-open ad expires (device clock).
    engine::Clock::TimePoint appOpenExpireTime{};
    std::shared_ptr<engine::AppOpenAd> appOpenAd;
    std::shared_ptr<engine::BannerView> bannerView;
    /// The interstitial of the latest successful load.
    std::shared_ptr<engine::InterstitialAd> interstitialAd;
    /// The rewarded ad of the latest successful load.
    std::shared_ptr<engine::RewardedAd> rewardedAd;
    /// Kept for the record; no operation uses it.
    std::shared_ptr<engine::FullScreenAd> rewardedInterstitialAd;
    std::string version = "2.1";
    APIDataRef apiData;  ///< the shared configuration record
    /// Run each time a rewarded ad has loaded.
    Callback OnRewardedLoaded;
    /// The callback of the latest ShowRewardedAd; run when a rewarded ad closes.
    Callback OnRewardedEarned;
    bool canShowRewardad = false;
    bool canShowInterstitialad = false;
    /// The callback of the latest ShowInterstitialAd, until it has run.
    Callback OnInterstitialAdShowed;

    void onCreate() override;
    void onStart() override;
    /// Watches for a close that never comes. While a full-screen ad is on the
    /// screen the app is paused under it on a phone, so frames that keep
    /// running mean that the ad is gone (the browser and headless players,
    /// whose frames run under the ad, close it well within the limit). After
    /// kCloseWaitSeconds of frames, or kForegroundGraceSeconds once the app
    /// has come back to the foreground, without a close, the controller goes
    /// on as if closed without counting a close: the pending callback runs
    /// once and the next ad of the slot is requested; a close that comes later
    /// is one for an ad no longer on the screen and is ignored.
    void onFrame() override;

    /// Real seconds of frames an interstitial may stay on the screen without
    /// a close before the controller goes on without it.
    static constexpr double kCloseWaitSeconds = 60.0;
    /// Real seconds of frames after a foreground notice (the ad that covered
    /// the app is gone) for a close already on its way to arrive.
    static constexpr double kForegroundGraceSeconds = 1.0;

    // --- interstitial and rewarded ----------------------------------------------
    /// Shows the interstitial when one is ready. `callback` runs exactly once,
    /// on the main thread: before this returns when none is ready, otherwise
    /// when the interstitial has closed (after the close is counted, the
    /// integration told and the next interstitial requested, before the
    /// interstitial-count events) or has failed to show.
    void ShowInterstitialAd(Callback callback);
    void RequestAndLoadInterstitialAd();
    /// Destroys the held interstitial; the reference stays. One on the screen
    /// can no longer close: its pending callback runs now.
    void DestroyInterstitialAd();
    void RequestAndLoadRewardedAd();
    /// Shows the rewarded ad when one is ready; `callback` runs once, on the
    /// main thread, when that ad closes, rewarded or not (or fails to show, or
    /// never reports its close: see onFrame). When none is ready a new one is
    /// requested and the callback does not run. While a rewarded ad is on the
    /// screen a show is refused: its callback runs before this returns, with
    /// no reward, and the pending one stays for the ad on the screen.
    void ShowRewardedAd(Callback callback);
    /// The same without a callback, for scene controls.
    void ShowRewardedAd();
    /// Writes a status message to the log at the next frame, on the main thread.
    void PrintStatus(const std::string& message);

    // --- app-open, banner, inspector, consent ----------------------------------
    /// An app-open ad is held, can be shown, and has not expired.
    [[nodiscard]] bool IsAppOpenAdAvailable() const;
    void RequestAndLoadAppOpenAd();
    void DestroyAppOpenAd();
    /// Shows the app-open ad unless an interstitial or reward came since the
    /// last check ("RewardedWatched"); such a skip is used up either way.
    void ShowAppOpenAd();
    /// The app went to the background or came back: on foreground, the
    /// app-open ad is shown at the next frame. Nothing here connects it to
    /// the device's app-state notices (and nothing requests an app-open ad):
    /// a program or scene control that wants app-open ads does both.
    void OnAppStateChanged(engine::AppState state);
    /// Replaces the banner by a new one at the top of the screen and loads it.
    void RequestBannerAd();
    /// Destroys the held banner; the reference stays.
    void DestroyBannerAd();
    void OpenAdInspector();
    /// Opens the consent scene "GoogleUmpScene" in place of the current one.
    void LoadUmpScene();

private:
    void setUpAdSdk();
    [[nodiscard]] engine::AdRequest freshRequest() const;
    [[nodiscard]] bool interstitialReady() const;
    [[nodiscard]] bool rewardedReady() const;

    /// What the notification handlers of one loaded ad share.
    struct AdNotices {
        std::string_view kind;      ///< "interstitial" or "rewarded ad", for the log
        std::uint64_t ad = 0;       ///< the number of the load that brought the ad
        bool strayLogged = false;   ///< a stray notification of it has been logged
    };

    /// The ad of a slot that is on the screen, awaiting its close.
    struct OnScreen {
        std::uint64_t ad = 0;  ///< its number; 0: none
        double waited = 0.0;   ///< real seconds of frames since it was shown
        double limit = kCloseWaitSeconds;  ///< how long it may take
        void start(std::uint64_t number) noexcept { *this = OnScreen{number, 0.0, kCloseWaitSeconds}; }
        /// Counts a frame; true once the close is overdue.
        [[nodiscard]] bool overdue(double frameSeconds) noexcept;
        /// Back in the foreground: a close on its way has a moment to arrive.
        void foreground() noexcept;
    };

    void onInterstitialLoaded(std::uint64_t request, std::shared_ptr<engine::InterstitialAd> ad,
                              std::optional<engine::AdError> error);
    void subscribeInterstitial(const std::shared_ptr<engine::InterstitialAd>& ad, std::uint64_t number);
    void onInterstitialClosed(AdNotices& notices);
    void onInterstitialFailedToShow(AdNotices& notices, const engine::AdError& error);
    /// Logs, once for the ad, a notification of an ad that is not on the screen.
    void ignoreStray(AdNotices& notices, std::string_view what);
    /// Goes on after an interstitial's close that never came (see onFrame).
    void recoverLostClose();
    /// Runs the pending interstitial callback once.
    void releasePendingCallback();
    void onRewardedLoaded(std::uint64_t request, std::shared_ptr<engine::RewardedAd> ad,
                          std::optional<engine::AdError> error);
    void subscribeRewarded(const std::shared_ptr<engine::RewardedAd>& ad, std::uint64_t number);
    void onRewardedClosed(AdNotices& notices);
    void onRewardedFailedToShow(AdNotices& notices, const engine::AdError& error);
    /// Goes on after a rewarded ad's close that never came (see onFrame).
    void recoverLostRewardedClose();
    /// Runs the pending rewarded callback once.
    void releaseRewardedCallback();
    void onAppOpenLoaded(std::shared_ptr<engine::AppOpenAd> ad, std::optional<engine::AdError> error);
    void subscribeBanner(engine::BannerView& banner);

    void onPaid(std::string_view text, const engine::AdValue& value, const engine::FullScreenAd* held);
    void reportRevenue(const engine::AdValue& value, const engine::FullScreenAd* held);
    /// A handler that writes a status message.
    [[nodiscard]] Callback statusHandler(std::string message);
    /// A handler that writes a status message ending in the error's message.
    [[nodiscard]] std::function<void(const engine::AdError&)> errorHandler(std::string prefix);
    /// `handler` as the SDK should call it: on the main thread, at once when
    /// called there, otherwise posted to the main-thread queue.
    template <class... Args>
    [[nodiscard]] std::function<void(Args...)> onMainThread(std::type_identity_t<std::function<void(Args...)>> handler);

    void logEvent(std::string_view name) const;
    [[nodiscard]] bool adsEnabled() const;
    [[nodiscard]] engine::SettingsStore* store() const;
    [[nodiscard]] engine::AdSdk* sdk() const;
    [[nodiscard]] std::string setting(std::string_view key) const;
    [[nodiscard]] engine::Clock::TimePoint now() const;

    std::thread::id mainThread_;
    /// Number of the latest interstitial request; its answer is awaited while
    /// pendingInterstitialLoad_ holds it (0: none awaited).
    std::uint64_t interstitialRequests_ = 0;
    std::uint64_t pendingInterstitialLoad_ = 0;
    /// Number of the load that brought `interstitialAd`.
    std::uint64_t heldInterstitial_ = 0;
    /// The interstitial on the screen awaiting its close.
    OnScreen interstitialOnScreen_;
    /// The same for the rewarded slot: requests, the awaited answer, the
    /// number of `rewardedAd` and the rewarded ad on the screen.
    std::uint64_t rewardedRequests_ = 0;
    std::uint64_t pendingRewardedLoad_ = 0;
    std::uint64_t heldRewarded_ = 0;
    OnScreen rewardedOnScreen_;
};

/// The amount a paid value reports: micro-units to currency units, in single
/// precision as the revenue reports take it, then widened.
[[nodiscard]] double revenueAmount(std::int64_t valueMicros) noexcept;

}  // namespace monetisation
