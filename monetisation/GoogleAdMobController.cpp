/*
 * Loads and shows interstitial, rewarded, app-open and banner ads through the ad SDK, and lets the
 * code that asked for a full-screen ad go on afterwards. Interstitial and rewarded loads are
 * numbered; the number picks the answer that counts, ties an ad's notices to it and marks the ad
 * on the screen. A close, a show failure or a timeout clears that mark before the pending callback
 * runs. Their SDK answers are moved to the main thread before they touch the controller. The
 * stored "RewardedWatched" value links the formats: it holds back one app-open ad after another ad
 * was shown.
 */
#include "monetisation/GoogleAdMobController.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "monetisation/Integration.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/device/AppConfig.h"
#include "platform/device/Device.h"
#include "platform/sdk/AdjustSdk.h"
#include "platform/sdk/AnalyticsSdk.h"
#include "platform/sdk/SingularSdk.h"
#include "platform/settings/SettingsStore.h"
#include "platform/settings/StoredCounter.h"

namespace monetisation {

using engine::Log;

thread_local engine::Ref<GoogleAdMobController> GoogleAdMobController::AdmobManager;

namespace {

// These names are the keys in the settings store; renaming one would lose the value already stored
// under it.
constexpr std::string_view kAdCloseKey = "AdClose";
constexpr std::string_view kRewardedWatchedKey = "RewardedWatched";
/// The keyword every ad request carries, a setting of the build.
constexpr std::string_view kAdRequestKeywordKey = "adRequestKeyword";
/// Stands for every emulator in the test-device list.
constexpr const char* kSimulatorDevice = "SIMULATOR";

// The value is written as the raw count of millionths, not as an amount: 2.5 units of currency end
// the line with "value: 2500000".
std::string paidText(std::string_view text, const engine::AdValue& value) {
    // The closing parenthesis is missing in the reports' own format; kept so.
    return std::string(text) + " (currency: " + value.currencyCode + ", value: " +
           std::to_string(value.valueMicros);
}

/// A number in plain decimal, with as few decimals as give it back exactly
/// ("10", "2.5"); scientific notation only for what plain decimals cannot hold.
std::string decimalText(double value) {
    char buffer[64];
    for (int decimals = 0; decimals <= 17; ++decimals) {
        // For 2.5, no decimals give "2", which reads back as 2, and one decimal gives "2.5", which
        // matches. A value too long for the buffer is cut short, reads back as another number and
        // so falls through to the last form, as does NaN, which equals nothing.
        std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
        if (std::strtod(buffer, nullptr) == value) return buffer;
    }
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    return buffer;
}

/// Runs a pending callback, taken out first so that nothing runs it twice
/// (the callback itself may ask for the next ad).
void runOnce(std::function<void()>& pending) {
    // Emptying `pending` before the call also protects a callback that stores a new one: clearing
    // it afterwards would wipe out the new callback. An empty one is skipped.
    if (std::function<void()> callback = std::exchange(pending, {})) callback();
}

}  // namespace

// Converts millionths of a currency unit to units: 2500000 gives 2.5. The division is done in
// single precision, which decides the last digits of the reported amount.
double revenueAmount(std::int64_t valueMicros) noexcept {
    return static_cast<double>(static_cast<float>(valueMicros) / 1000000.0f);
}

// Wraps a handler so that it runs on the main thread whichever thread the SDK calls from.
// `type_identity_t` keeps the parameter out of deduction, so that a caller names the argument
// types and can pass a plain lambda.
template <class... Args>
std::function<void(Args...)> GoogleAdMobController::onMainThread(std::type_identity_t<std::function<void(Args...)>> handler) {
    // Shared, so that a copy posted from another thread outlives the ad's
    // subscription; the handler itself checks that the controller still lives.
    auto shared = std::make_shared<std::function<void(Args...)>>(std::move(handler));
    // The world is looked up now, while the controller surely exists, and only its queue is kept
    // by pointer; the queue must therefore outlive the wrapper. On the main thread the handler
    // runs at once, so an answer may arrive before the SDK call that caused it has returned.
    return [shared, queue = &world().mainThread(), main = mainThread_](Args... args) {
        if (std::this_thread::get_id() == main) {
            (*shared)(args...);
            return;
        }
        // The arguments are copied by value, since a reference such as `const AdError&` may be
        // dangling by the time the queue runs the task.
        queue->post([shared, ... copies = std::decay_t<Args>(args)] { (*shared)(copies...); });
    };
}

// --- creation -------------------------------------------------------------------

void GoogleAdMobController::onCreate() {
    // A later copy removes its own object and must return at once, before it binds a record,
    // starts a load or takes the singleton's place.
    if (AdmobManager && AdmobManager.get() != this) {
        world().destroyImmediate(object());
        return;
    }
    AdmobManager = this;
    // Must be set before setUpAdSdk, whose loads create the first handlers that compare threads
    // with this id.
    mainThread_ = std::this_thread::get_id();
    world().dontDestroyOnLoad(object());
    // adsEnabled reads the bound record, so binding comes first; without a record advertising
    // counts as off.
    apiData.bind(world(), "GoogleAdMobController");
    if (adsEnabled()) setUpAdSdk();
}

// Clears a value left in the store by an earlier run, which would otherwise hold back the first
// app-open ad of this one.
void GoogleAdMobController::onStart() {
    if (!adsEnabled()) return;
    if (auto* settings = store()) settings->setInt(kRewardedWatchedKey, 0);
}

void GoogleAdMobController::setUpAdSdk() {
    engine::AdSdk* ads = sdk();
    if (ads == nullptr) return;
    ads->setiOSAppPauseOnBackground(true);
    engine::RequestConfiguration configuration;
    configuration.testDeviceIds.push_back(kSimulatorDevice);
    // The developer's own phone; a build without one lists the emulators only.
    if (std::string device = setting(engine::config_keys::kAdTestDeviceId); !device.empty())
        configuration.testDeviceIds.push_back(std::move(device));
    configuration.tagForChildDirectedTreatment = engine::ChildDirectedTreatment::Unspecified;
    // Given before initialization and the first loads, so that these already run under the
    // test-device list.
    ads->setRequestConfiguration(configuration);
    // The notice is only logged; the two loads below do not wait for it.
    ads->initialize([](const engine::InitializationStatus&) { Log::write("Initialization complete."); });
    RequestAndLoadInterstitialAd();
    RequestAndLoadRewardedAd();
}

engine::AdRequest GoogleAdMobController::freshRequest() const {
    engine::AdRequest request;
    // An unset keyword and an empty one are treated alike: the request goes out without keywords.
    if (std::string keyword = setting(kAdRequestKeywordKey); !keyword.empty())
        request.keywords.push_back(std::move(keyword));
    return request;
}

// --- interstitial -----------------------------------------------------------------

void GoogleAdMobController::RequestAndLoadInterstitialAd() {
    PrintStatus("Requesting Interstitial ad.");
    logEvent("Interstitial_Requested");
    if (interstitialAd) interstitialAd->destroy();
    engine::AdSdk* ads = sdk();
    if (ads == nullptr || !apiData) return;
    // The number is recorded before the load call because an answer may come from within it. With
    // requests 4 and 5 both out, 5 is pending and the answer to 4 is dropped.
    const std::uint64_t request = ++interstitialRequests_;
    pendingInterstitialLoad_ = request;
    ads->loadInterstitial(
        apiData->interstitialAndroidAdID, freshRequest(),
        onMainThread<std::shared_ptr<engine::InterstitialAd>, std::optional<engine::AdError>>(
            [self = engine::Ref<GoogleAdMobController>(this), request](auto ad, auto error) {
                if (self) self->onInterstitialLoaded(request, std::move(ad), std::move(error));
            }));
}

void GoogleAdMobController::onInterstitialLoaded(std::uint64_t request, std::shared_ptr<engine::InterstitialAd> ad,
                                                 std::optional<engine::AdError> error) {
    // Only the first answer to the latest request counts: a repeated answer,
    // or one to a request made before it, would replace the ad just taken.
    if (request != pendingInterstitialLoad_) return;
    // Zero stands for "no request pending", so a second answer to the same request no longer
    // matches.
    pendingInterstitialLoad_ = 0;
    if (error) {
        PrintStatus("Interstitial ad failed to load with error: " + error->message);
        canShowInterstitialad = false;
        return;
    }
    // Neither an ad nor an error means that the SDK had nothing to offer. As after an error, the
    // flag is cleared so that an ad still held from before is not offered for showing.
    if (!ad) {
        logEvent("Interstitial_NoFill");
        PrintStatus("Interstitial ad failed to load.");
        canShowInterstitialad = false;
        return;
    }
    PrintStatus("Interstitial ad loaded.");
    interstitialAd = ad;
    // Showing copies this number into the on-screen mark, against which the ad's own notices are
    // compared.
    heldInterstitial_ = request;
    canShowInterstitialad = true;
    subscribeInterstitial(ad, request);
}

void GoogleAdMobController::subscribeInterstitial(const std::shared_ptr<engine::InterstitialAd>& ad,
                                                  std::uint64_t number) {
    const engine::Ref<GoogleAdMobController> self(this);
    // Shared by the close and the failure handler, so that an ad's stray notices are logged once
    // between them.
    auto notices = std::make_shared<AdNotices>(AdNotices{"interstitial", number});
    engine::FullScreenAdEvents& events = ad->events;
    events.opened = statusHandler("Interstitial ad opening.");
    events.closed = onMainThread<>([self, notices] {
        if (self) self->onInterstitialClosed(*notices);
    });
    events.impression = statusHandler("Interstitial ad recorded an impression.");
    events.clicked = statusHandler("Interstitial ad recorded a click.");
    events.failedToShow = onMainThread<const engine::AdError&>([self, notices](const engine::AdError& failure) {
        if (self) self->onInterstitialFailedToShow(*notices, failure);
    });
    // The revenue names the adapter of the ad that was paid for, also when
    // its notice comes after the next ad has loaded.
    events.paid = onMainThread<const engine::AdValue&>(
        [self, paidFor = std::weak_ptr<engine::InterstitialAd>(ad)](const engine::AdValue& value) {
            // The ad is held weakly because this handler is stored in the ad's own events, where a
            // shared pointer would keep the ad alive through itself. If the ad is gone, null is
            // passed and the revenue is reported without a network name.
            if (self) self->onPaid("Interstitial ad received a paid event.", value, paidFor.lock().get());
        });
}

bool GoogleAdMobController::interstitialReady() const {
    // A shown interstitial stays held (and the flag set) until the next load
    // completes; the SDK knows it cannot be shown again.
    return interstitialAd && canShowInterstitialad && interstitialAd->canShowAd();
}

// The callback runs when the ad closes, fails to show, is destroyed or times out, and at once when
// no ad can be shown. A caller can therefore wait on it to move on, but cannot tell from it
// whether an ad was seen.
void GoogleAdMobController::ShowInterstitialAd(Callback callback) {
    if (interstitialOnScreen_.ad != 0) {
        // Asked again while an interstitial covers the screen: the pending
        // callback stays for that ad's close and this one runs now. A new
        // request here would destroy the ad on the screen.
        if (callback) callback();
        PrintStatus("Interstitial ad is not ready yet.");
        return;
    }
    // Stored before the ad is shown, so that a close or failure reported from within show() finds
    // it.
    OnInterstitialAdShowed = std::move(callback);
    if (interstitialReady()) {
        logEvent("interstitial_shown");
        // Covering the app with this ad leads to a return to the foreground; the 1 makes
        // ShowAppOpenAd skip its own ad on that return.
        if (auto* settings = store()) settings->setInt(kRewardedWatchedKey, 1);
        // Marked before show(), or a notice arriving during that call would be taken for a stray.
        interstitialOnScreen_.start(heldInterstitial_);
        interstitialAd->show();
        return;
    }
    releasePendingCallback();
    PrintStatus("Interstitial ad is not ready yet.");
    RequestAndLoadInterstitialAd();
    logEvent("Interstitial_NotReady");
}

void GoogleAdMobController::onInterstitialClosed(AdNotices& notices) {
    // After a timeout or a first close the mark is 0 or the number of a newer ad, so a late or
    // repeated close is neither counted nor allowed to release another ad's caller.
    if (notices.ad != interstitialOnScreen_.ad) {
        ignoreStray(notices, "close");
        return;
    }
    // Cleared before anything else runs: a callback that asks for another interstitial would
    // otherwise be turned away as if this one still covered the screen.
    interstitialOnScreen_ = {};
    PrintStatus("Interstitial ad closed.");
    Log::write("Ad closed");
    engine::SettingsStore* settings = store();
    // The count is kept across runs in the store; without a store each close counts as the first.
    const int closes = settings != nullptr ? engine::addOneToStoredCount(*settings, kAdCloseKey) : 1;
    Log::write(std::to_string(closes) + " addcount cclose");
    Integration* integration = Integration::instance.get();
    if (integration != nullptr) {
        integration->InitSDK();
    } else {
        // The boot objects hold the integration; the player must still move on.
        Log::error("GoogleAdMobController: no Integration to count the closed interstitial");
    }
    PrintStatus("Interstitial ad closed.");
    // Requested before the callback is released, so that the next load is already on its way if
    // the callback changes the scene.
    RequestAndLoadInterstitialAd();
    releasePendingCallback();
    // Looked up again: the callback may have changed the scene's objects.
    if (Integration::instance) Integration::instance->AdcountImpression(closes);
}

// Neither the stored close count nor the integration is touched, because nothing was closed.
void GoogleAdMobController::onInterstitialFailedToShow(AdNotices& notices, const engine::AdError& error) {
    if (notices.ad != interstitialOnScreen_.ad) {
        ignoreStray(notices, "show failure");
        return;
    }
    logEvent("Interstitial_Failed");
    PrintStatus("Interstitial ad failed to show with error: " + error.message);
    interstitialOnScreen_ = {};
    // No close will come: the caller waiting on its panel is released here,
    // once, without counting a close.
    releasePendingCallback();
}

// A close that comes after the timeout has already released the caller ends here. The first one of
// an ad is logged and the rest are dropped silently.
void GoogleAdMobController::ignoreStray(AdNotices& notices, std::string_view what) {
    if (notices.strayLogged) return;
    notices.strayLogged = true;
    Log::write("GoogleAdMobController: ignored a " + std::string(what) + " of " + std::string(notices.kind) + " " +
               std::to_string(notices.ad) + ", which is not on the screen");
}

// Time adds up only while an ad is on the screen. Once the limit is reached this stays true on
// each call, so the caller must reset the mark, or the recovery would run again every frame.
bool GoogleAdMobController::OnScreen::overdue(double frameSeconds) noexcept {
    if (ad == 0) return false;
    waited += frameSeconds;
    return waited >= limit;
}

void GoogleAdMobController::OnScreen::foreground() noexcept {
    // Shortens the wait and never extends it. With a limit of 100, 30 seconds waited and a grace
    // of 5, the limit becomes 35; a second return at 32 seconds gives min(35, 37) and leaves it at
    // 35.
    if (ad != 0) limit = std::min(limit, waited + kForegroundGraceSeconds);
}

void GoogleAdMobController::onFrame() {
    // Unscaled time, so that a game paused or slowed through its time scale still gets its caller
    // back.
    const double frameSeconds = world().time().unscaledDeltaTime;
    if (interstitialOnScreen_.overdue(frameSeconds)) recoverLostClose();
    if (rewardedOnScreen_.overdue(frameSeconds)) recoverLostRewardedClose();
}

void GoogleAdMobController::recoverLostClose() {
    Log::write("GoogleAdMobController: interstitial " + std::to_string(interstitialOnScreen_.ad) +
               " never reported its close; going on without counting it");
    // From here on the ad's own close, should it still come, no longer matches and is ignored as a
    // stray.
    interstitialOnScreen_ = {};
    // As after a close: the next ad first, then the caller (which may load a scene).
    RequestAndLoadInterstitialAd();
    releasePendingCallback();
}

void GoogleAdMobController::releasePendingCallback() { runOnce(OnInterstitialAdShowed); }

void GoogleAdMobController::DestroyInterstitialAd() {
    if (!interstitialAd) return;
    interstitialAd->destroy();
    // No caller is waiting unless an ad is on the screen, since a show that was refused has
    // already run its callback.
    if (interstitialOnScreen_.ad == 0) return;
    // A destroyed ad never reports its close: the waiting caller goes on now.
    interstitialOnScreen_ = {};
    releasePendingCallback();
}

// --- rewarded -------------------------------------------------------------------------

void GoogleAdMobController::RequestAndLoadRewardedAd() {
    PrintStatus("Requesting Rewarded ad.");
    engine::AdSdk* ads = sdk();
    if (ads == nullptr || !apiData) return;
    const std::uint64_t request = ++rewardedRequests_;
    // As for the interstitial, recorded before the load call. The ad held so far is not destroyed
    // here; it stays until a new one replaces it.
    pendingRewardedLoad_ = request;
    ads->loadRewarded(apiData->rewardedAndroidAdID, freshRequest(),
                      onMainThread<std::shared_ptr<engine::RewardedAd>, std::optional<engine::AdError>>(
                          [self = engine::Ref<GoogleAdMobController>(this), request](auto ad, auto error) {
                              if (self) self->onRewardedLoaded(request, std::move(ad), std::move(error));
                          }));
}

void GoogleAdMobController::onRewardedLoaded(std::uint64_t request, std::shared_ptr<engine::RewardedAd> ad,
                                             std::optional<engine::AdError> error) {
    // As for the interstitial: only the first answer to the latest request.
    if (request != pendingRewardedLoad_) return;
    pendingRewardedLoad_ = 0;
    if (error) {
        PrintStatus("Rewarded ad failed to load with error: " + error->message);
        canShowRewardad = false;
        return;
    }
    if (!ad) {
        PrintStatus("Rewarded ad failed to load.");
        canShowRewardad = false;
        return;
    }
    PrintStatus("Rewarded ad loaded.");
    rewardedAd = ad;
    heldRewarded_ = request;
    canShowRewardad = true;
    if (OnRewardedLoaded) OnRewardedLoaded();
    subscribeRewarded(ad, request);
}

void GoogleAdMobController::subscribeRewarded(const std::shared_ptr<engine::RewardedAd>& ad, std::uint64_t number) {
    const engine::Ref<GoogleAdMobController> self(this);
    // One record for the close and failure handlers, as for the interstitial.
    auto notices = std::make_shared<AdNotices>(AdNotices{"rewarded ad", number});
    engine::FullScreenAdEvents& events = ad->events;
    events.opened = statusHandler("Rewarded ad opening.");
    events.closed = onMainThread<>([self, notices] {
        if (self) self->onRewardedClosed(*notices);
    });
    events.impression = statusHandler("Rewarded ad recorded an impression.");
    events.clicked = statusHandler("Rewarded ad recorded a click.");
    events.failedToShow = onMainThread<const engine::AdError&>([self, notices](const engine::AdError& failure) {
        if (self) self->onRewardedFailedToShow(*notices, failure);
    });
    events.paid = onMainThread<const engine::AdValue&>(
        [self, paidFor = std::weak_ptr<engine::RewardedAd>(ad)](const engine::AdValue& value) {
            if (self) self->onPaid("Rewarded ad received a paid event.", value, paidFor.lock().get());
        });
}

// The callback carries no word of a reward: it runs on a close with or without one. The grant
// itself is recorded by the handler given to show().
void GoogleAdMobController::onRewardedClosed(AdNotices& notices) {
    if (notices.ad != rewardedOnScreen_.ad) {
        ignoreStray(notices, "close");
        return;
    }
    // Cleared before the callback, which may ask for the next rewarded ad and would be refused
    // while the mark still stood.
    rewardedOnScreen_ = {};
    PrintStatus("Rewarded ad closed.");
    releaseRewardedCallback();
    RequestAndLoadRewardedAd();
}

void GoogleAdMobController::onRewardedFailedToShow(AdNotices& notices, const engine::AdError& error) {
    if (notices.ad != rewardedOnScreen_.ad) {
        ignoreStray(notices, "show failure");
        return;
    }
    PrintStatus("Rewarded ad failed to show with error: " + error.message);
    rewardedOnScreen_ = {};
    // No close will come: the caller goes on now, without a reward. The ad
    // stays held, as after an interstitial's failure.
    releaseRewardedCallback();
}

// Takes the steps of a normal close. A close or reward that arrives later carries a number that no
// longer matches and changes nothing.
void GoogleAdMobController::recoverLostRewardedClose() {
    Log::write("GoogleAdMobController: rewarded ad " + std::to_string(rewardedOnScreen_.ad) +
               " never reported its close; going on without it");
    rewardedOnScreen_ = {};
    releaseRewardedCallback();
    RequestAndLoadRewardedAd();
}

void GoogleAdMobController::releaseRewardedCallback() { runOnce(OnRewardedEarned); }

bool GoogleAdMobController::rewardedReady() const {
    return rewardedAd && canShowRewardad && rewardedAd->canShowAd();
}

void GoogleAdMobController::ShowRewardedAd(Callback callback) {
    if (rewardedOnScreen_.ad != 0) {
        // Refused rather than queued: the player asked for an ad while one
        // covers the screen, and a second one straight after it is not what
        // they asked for. The caller is answered now (no reward came), and the
        // pending callback stays for the close of the ad on the screen.
        PrintStatus("Rewarded ad is not ready yet.");
        if (callback) callback();
        return;
    }
    OnRewardedEarned = std::move(callback);
    if (!rewardedReady()) {
        PrintStatus("Rewarded ad is not ready yet.");
        RequestAndLoadRewardedAd();
        return;
    }
    // The reward handler and the close handler both compare their number with this mark, so it
    // must be set before show().
    rewardedOnScreen_.start(heldRewarded_);
    // A reward counts once, and only while its ad is the one on the screen.
    rewardedAd->show(onMainThread<const engine::Reward&>(
        [self = engine::Ref<GoogleAdMobController>(this), number = heldRewarded_,
         granted = std::make_shared<bool>(false)](const engine::Reward& reward) {
            // `granted` is a shared flag, so that every copy of this handler sees the first grant.
            // The number guards against a late answer: if ad 7 timed out and ad 8 is showing, a
            // reward for 7 is dropped.
            if (!self || *granted || self->rewardedOnScreen_.ad != number) return;
            *granted = true;
            // The same value an interstitial sets: the return to the app after this ad shows no
            // app-open ad.
            if (auto* settings = self->store()) settings->setInt(kRewardedWatchedKey, 1);
            self->PrintStatus("Rewarded ad granted a reward: " + decimalText(reward.amount));
        }));
}

void GoogleAdMobController::ShowRewardedAd() { ShowRewardedAd(Callback{}); }

// --- paid impressions ----------------------------------------------------------------

void GoogleAdMobController::onPaid(std::string_view text, const engine::AdValue& value,
                                   const engine::FullScreenAd* held) {
    const std::string message = paidText(text, value);
    reportRevenue(value, held);
    PrintStatus(message);
}

// Each reporting service is optional and gets the revenue only if the world has it; one being
// absent does not stop the other.
void GoogleAdMobController::reportRevenue(const engine::AdValue& value, const engine::FullScreenAd* held) {
    const double amount = revenueAmount(value.valueMicros);
    if (auto* singular = world().service<engine::SingularSdk>())
        singular->adRevenue("Admob", value.currencyCode, amount);
    if (auto* adjust = world().service<engine::AdjustSdk>()) {
        engine::AdjustAdRevenue revenue;
        revenue.source = "admob_sdk";
        revenue.setRevenue(amount, value.currencyCode);
        if (held != nullptr) revenue.adRevenueNetwork = held->responseInfo().loadedAdSourceName;
        adjust->trackAdRevenue(revenue);
    }
}

// --- app-open ------------------------------------------------------------------------

bool GoogleAdMobController::IsAppOpenAdAvailable() const {
    // The expiry moment itself already counts as too late, as the comparison is strict.
    return appOpenAd && appOpenAd->canShowAd() && now() < appOpenExpireTime;
}

void GoogleAdMobController::RequestAndLoadAppOpenAd() {
    PrintStatus("Requesting App Open ad.");
    // Dropped before the new load, so that no app-open ad counts as available until the answer
    // arrives.
    if (appOpenAd) {
        appOpenAd->destroy();
        appOpenAd.reset();
    }
    engine::AdSdk* ads = sdk();
    if (ads == nullptr || !apiData) return;
    ads->loadAppOpen(apiData->appOpenAndroidAdID, engine::ScreenOrientation::Portrait, freshRequest(),
                     [self = engine::Ref<GoogleAdMobController>(this)](auto ad, auto error) {
                         if (self) self->onAppOpenLoaded(std::move(ad), std::move(error));
                     });
}

void GoogleAdMobController::onAppOpenLoaded(std::shared_ptr<engine::AppOpenAd> ad,
                                            std::optional<engine::AdError> error) {
    if (error) {
        PrintStatus("App open ad failed to load with error: " + error->message);
        return;
    }
    if (!ad) {
        PrintStatus("App open ad failed to load.");
        return;
    }
    PrintStatus("App Open ad loaded. Please background the app and return.");
    appOpenAd = ad;
    // The lifetime runs from the ad's arrival, not from its request, and uses the clock that
    // IsAppOpenAdAvailable checks against.
    appOpenExpireTime = now() + APPOPEN_TIMEOUT;
    const engine::Ref<GoogleAdMobController> self(this);
    engine::FullScreenAdEvents& events = ad->events;
    events.opened = statusHandler("App open ad opened.");
    events.closed = statusHandler("App open ad closed.");
    events.impression = statusHandler("App open ad recorded an impression.");
    events.clicked = statusHandler("App open ad recorded a click.");
    events.failedToShow = errorHandler("App open ad failed to show with error: ");
    // Only a status line is written; this revenue does not go through reportRevenue.
    events.paid = [self](const engine::AdValue& value) {
        if (self) self->PrintStatus(paidText("App open ad received a paid event.", value));
    };
}

void GoogleAdMobController::DestroyAppOpenAd() {
    if (!appOpenAd) return;
    appOpenAd->destroy();
    appOpenAd.reset();
}

void GoogleAdMobController::ShowAppOpenAd() {
    if (!adsEnabled()) return;
    engine::SettingsStore* settings = store();
    // A value of 1 costs one turn: the first call after an interstitial shows nothing and stores 0
    // below, and the next may show the ad if it is still available. Without a store nothing is
    // ever held back.
    const int skip = settings != nullptr ? settings->getInt(kRewardedWatchedKey, 0) : 0;
    if (IsAppOpenAdAvailable() && skip != 1) {
        appOpenAd->show();
        return;
    }
    if (settings != nullptr) settings->setInt(kRewardedWatchedKey, 0);
}

// The state is logged at once, but the reaction is posted, because it touches the controller's
// state and may show an ad. The controller can be gone by the time it runs, hence the check on
// `self`.
void GoogleAdMobController::OnAppStateChanged(engine::AppState state) {
    Log::write("App State is " + std::string(engine::toString(state)));
    auto reaction = [self = engine::Ref<GoogleAdMobController>(this), state] {
        if (!self || state != engine::AppState::Foreground) return;
        // Back in the foreground: the interstitial that covered the app is
        // gone, and its close, if it comes at all, is on its way.
        self->interstitialOnScreen_.foreground();
        // Both marks are told, as either kind of ad may have covered the app; the one with nothing
        // on the screen ignores the call.
        self->rewardedOnScreen_.foreground();
        self->ShowAppOpenAd();
    };
    if (engine::AdSdk* ads = world().service<engine::AdSdk>()) {
        ads->postToMainThread(std::move(reaction));
    } else {
        world().mainThread().post(std::move(reaction));
    }
}

// --- banner, inspector, consent ----------------------------------------------------------

void GoogleAdMobController::RequestBannerAd() {
    PrintStatus("Requesting Banner ad.");
    // The old banner goes first, as the new one takes the same place at the top of the screen.
    if (bannerView) bannerView->destroy();
    engine::AdSdk* ads = sdk();
    if (ads == nullptr) return;
    const std::string unit = setting(engine::config_keys::kBannerUnitId);
    if (unit.empty()) {
        Log::error("GoogleAdMobController: the build sets no banner ad unit (" +
                   std::string(engine::config_keys::kBannerUnitId) + ")");
        return;
    }
    bannerView = ads->createBanner(unit, engine::AdSize::banner(), engine::AdPosition::Top);
    // Subscribed before loadAd, so that a result reported straight away is not missed.
    subscribeBanner(*bannerView);
    bannerView->loadAd(freshRequest());
}

void GoogleAdMobController::subscribeBanner(engine::BannerView& banner) {
    const engine::Ref<GoogleAdMobController> self(this);
    banner.events.loaded = statusHandler("Banner ad loaded.");
    banner.events.loadFailed = errorHandler("Banner ad failed to load with error: ");
    banner.events.impression = statusHandler("Banner ad recorded an impression.");
    banner.events.clicked = statusHandler("Banner ad recorded a click.");
    banner.events.opened = statusHandler("Banner ad opening.");
    banner.events.closed = statusHandler("Banner ad closed.");
    banner.events.paid = [self](const engine::AdValue& value) {
        if (self) self->PrintStatus(paidText("Banner ad received a paid event.", value));
    };
}

void GoogleAdMobController::DestroyBannerAd() {
    if (bannerView) bannerView->destroy();
}

void GoogleAdMobController::OpenAdInspector() {
    PrintStatus("Opening Ad inspector.");
    engine::AdSdk* ads = sdk();
    if (ads == nullptr) return;
    ads->openAdInspector([self = engine::Ref<GoogleAdMobController>(this)](std::optional<engine::AdError> error) {
        if (!self) return;
        self->PrintStatus(error ? "Ad inspector failed to open with error: " + error->message
                                : std::string("Ad inspector opened successfully."));
    });
}

void GoogleAdMobController::LoadUmpScene() { world().loadScene("GoogleUmpScene"); }

// --- status and services -----------------------------------------------------------------

void GoogleAdMobController::PrintStatus(const std::string& message) {
    // Captures the text alone and not the controller, so the line is written even if the
    // controller is destroyed first. As it is posted, it can appear after lines that later code
    // writes directly to the log.
    auto write = [message] { Log::write(message); };
    // Asks for the service directly: sdk() would log an error with each status line in a program
    // without an ad SDK.
    if (engine::AdSdk* ads = world().service<engine::AdSdk>()) {
        ads->postToMainThread(std::move(write));
    } else {
        world().mainThread().post(std::move(write));
    }
}

// The events that hold this handler can outlive the controller, so it keeps a reference it can
// test and does nothing once the controller is gone.
GoogleAdMobController::Callback GoogleAdMobController::statusHandler(std::string message) {
    return onMainThread<>([self = engine::Ref<GoogleAdMobController>(this), message = std::move(message)] {
        if (self) self->PrintStatus(message);
    });
}

std::function<void(const engine::AdError&)> GoogleAdMobController::errorHandler(std::string prefix) {
    return onMainThread<const engine::AdError&>(
        [self = engine::Ref<GoogleAdMobController>(this), prefix = std::move(prefix)](const engine::AdError& error) {
            if (self) self->PrintStatus(prefix + error.message);
        });
}

// Without an analytics service the event is dropped silently.
void GoogleAdMobController::logEvent(std::string_view name) const {
    if (auto* analytics = world().service<engine::AnalyticsSdk>()) analytics->logEvent(name);
}

// Read anew at each call, because the record is shared and can be overwritten while the game runs.
bool GoogleAdMobController::adsEnabled() const { return apiData && apiData->isAdEnabled; }

engine::SettingsStore* GoogleAdMobController::store() const { return world().service<engine::SettingsStore>(); }

// For callers that cannot go on without the SDK: its absence is logged as an error on each call,
// and they must still handle the null.
engine::AdSdk* GoogleAdMobController::sdk() const {
    engine::AdSdk* ads = world().service<engine::AdSdk>();
    if (ads == nullptr) Log::error("GoogleAdMobController: the program set up no ad SDK");
    return ads;
}

// A missing configuration reads like an unset key, so callers need to test only for empty text.
std::string GoogleAdMobController::setting(std::string_view key) const {
    const auto* config = world().service<engine::AppConfig>();
    return config != nullptr ? config->get(key) : std::string();
}

// The device's clock is preferred, so that ad expiry follows the same time as the rest of the
// device service; the system clock stands in when there is no device.
engine::Clock::TimePoint GoogleAdMobController::now() const {
    if (const auto* device = world().service<engine::Device>()) return device->clock().now();
    return std::chrono::system_clock::now();
}

}  // namespace monetisation
