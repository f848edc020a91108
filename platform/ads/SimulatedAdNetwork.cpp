/*
 * Simulates an ad network in memory: each call is recorded as text, its answer is picked from
 * scripts or settings, and the callback goes out through a delivery object. The network, its ads
 * and its banners share one core, whose mutex guards the settings, the scripts, the records and
 * the ad on the screen. A load picks its answer when it is requested, then makes the ad when that
 * answer arrives. Showing an ad puts it in the core's screen slot, through which later closes and
 * clicks reach it. Stopping marks the core first and then the delivery, so answers still queued do
 * nothing.
 */
#include "platform/ads/SimulatedAdNetwork.h"

#include <deque>
#include <map>
#include <mutex>
#include <utility>

#include "platform/core/RecentRecord.h"

namespace engine {

namespace {

// Joins the items with a separator before each one but the first: {a, b} gives "[a, b]" and an
// empty list gives "[]". Items are not escaped, so an item that contains a comma reads like two.
std::string listText(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) out += (i > 0 ? ", " : "") + items[i];
    return out + "]";
}

std::string requestText(const AdRequest& request) { return "keywords=" + listText(request.keywords); }

std::string_view toString(ChildDirectedTreatment tag) {
    switch (tag) {
        case ChildDirectedTreatment::True: return "true";
        case ChildDirectedTreatment::False: return "false";
        // There is no default label, so a compiler that checks enum switches can point out a new
        // enumerator. A value that matches no case also ends at the return below.
        case ChildDirectedTreatment::Unspecified: break;
    }
    return "unspecified";
}

std::string_view toString(AdPosition position) {
    switch (position) {
        case AdPosition::Top: return "top";
        case AdPosition::Bottom: return "bottom";
        case AdPosition::Center: break;
    }
    return "center";
}

/// A full-screen ad as the network sees it while it is on the screen.
class Showable {
public:
    // The core holds ads of different formats through this one base, and the last release may
    // happen there, so the destructor must be virtual.
    virtual ~Showable() = default;
    [[nodiscard]] virtual AdFormat format() const noexcept = 0;
    virtual bool closeByUser() = 0;
    virtual bool clickByUser() = 0;
};

}  // namespace

namespace detail {

/// What the network and its ads share; it outlives the network while ads or
/// posted answers still hold it (they then do nothing).
struct AdNetworkCore {
    AdNetworkCore(MainThreadQueue& q, std::unique_ptr<AdDelivery> d, SimulatedAdSettings s)
        : queue(q), delivery(std::move(d)), settings(std::move(s)) {}
    // Runs when the last holder lets go, which may be an ad or an answer that outlived the
    // network. The network has stopped the delivery by then, so the delivery must accept a second
    // stop().
    ~AdNetworkCore() { delivery->stop(); }

    // Not recursive: code that holds it must not call the locking helpers below, nor run a user's
    // callback, which may call back into the network. That is why many methods lock in a short
    // inner block and go on after it.
    mutable std::mutex mutex;
    MainThreadQueue& queue;
    // The pointer never changes after construction, so it is read without the mutex.
    const std::unique_ptr<AdDelivery> delivery;
    // Set once by the network's stop() and never cleared.
    bool stopped = false;
    SimulatedAdSettings settings;
    // One queue for each format, used from the front. An empty queue means that the settings
    // decide.
    std::map<AdFormat, std::deque<ScriptedLoad>> loads;
    std::map<AdFormat, std::deque<std::string>> showFailures;
    RecentRecord<std::string> requests{SimulatedAdNetwork::kKeptRequests};
    RequestConfiguration configuration;
    // One counter serves all formats: an interstitial made first takes 1, and a banner made next
    // takes 2.
    int nextId = 1;
    int liveBanners = 0;
    std::shared_ptr<Showable> onScreen;  ///< kept alive here while it shows

    // Each of these locks.
    void record(std::string call) {
        std::lock_guard lock(mutex);
        requests.add(std::move(call));
    }
    // Takes no core lock itself; the delivery does its own locking.
    void deliver(double delaySeconds, std::function<void()> work) {
        delivery->deliverAfter(delaySeconds, std::move(work));
    }
    // Returns a copy, so the caller works with one consistent set of values even if setSettings()
    // runs on another thread meanwhile.
    [[nodiscard]] SimulatedAdSettings currentSettings() const {
        std::lock_guard lock(mutex);
        return settings;
    }
    [[nodiscard]] std::string name(AdFormat format) {
        std::lock_guard lock(mutex);
        return std::string(toString(format)) + "#" + std::to_string(nextId++);
    }
    /// The scripted answer of the next load of a format, else the settings'.
    [[nodiscard]] ScriptedLoad nextLoad(AdFormat format) {
        // The order of precedence is script, then loadError, then fill. With loadError "offline"
        // and fill true, a load fails with "offline"; one scripted Fill ahead of it still serves
        // an ad, and the load after that fails again.
        std::lock_guard lock(mutex);
        auto& scripted = loads[format];
        if (!scripted.empty()) {
            ScriptedLoad next = std::move(scripted.front());
            scripted.pop_front();
            return next;
        }
        if (!settings.loadError.empty()) return {ScriptedLoad::Outcome::Error, settings.loadError};
        return {settings.fill ? ScriptedLoad::Outcome::Fill : ScriptedLoad::Outcome::NoFill, {}};
    }
    // Uses up one scripted message if there is one, else repeats showError for each show. An empty
    // result means that the show may go on.
    [[nodiscard]] std::optional<std::string> nextShowFailure(AdFormat format) {
        std::lock_guard lock(mutex);
        auto& scripted = showFailures[format];
        if (!scripted.empty()) {
            std::string message = std::move(scripted.front());
            scripted.pop_front();
            return message;
        }
        if (!settings.showError.empty()) return settings.showError;
        return std::nullopt;
    }
};

}  // namespace detail

namespace {

using Core = detail::AdNetworkCore;

/// The ads' shared behaviour for the three full-screen formats.
template <class Base>
class SimAd : public Base, public Showable, public std::enable_shared_from_this<SimAd<Base>> {
public:
    // The source name is copied from the settings when the ad is made, so a later setSettings()
    // does not change what responseInfo() reports for this ad.
    SimAd(std::shared_ptr<Core> core, AdFormat format, std::string name)
        : core_(std::move(core)), format_(format), name_(std::move(name)),
          source_(core_->currentSettings().adSourceName) {}

    [[nodiscard]] bool canShowAd() const override {
        std::lock_guard lock(core_->mutex);
        return state_ == State::Loaded && !destroyed_;
    }
    void show() override { start({}); }
    void destroy() override {
        {
            std::lock_guard lock(core_->mutex);
            if (destroyed_) return;
            destroyed_ = true;
            // Frees the screen only if this ad holds it; destroying a loaded ad must not remove
            // another one that is showing. No closed event follows, since notify() drops the
            // events of a destroyed ad.
            if (core_->onScreen.get() == this) core_->onScreen.reset();
        }
        // Recorded after the block because record() takes the same mutex. A repeated destroy() has
        // returned by now and leaves no second entry.
        core_->record("destroy(" + name_ + ")");
    }
    [[nodiscard]] ResponseInfo responseInfo() const override { return {source_}; }

    [[nodiscard]] AdFormat format() const noexcept override { return format_; }

    bool closeByUser() override {
        std::optional<Reward> reward;
        {
            std::lock_guard lock(core_->mutex);
            // The check and the change to Closed share one lock, so when a user's close and the
            // automatic close meet, one succeeds and the other returns false without a second
            // reward or closed event.
            if (state_ != State::Showing || destroyed_) return false;
            state_ = State::Closed;
            if (core_->onScreen.get() == this) core_->onScreen.reset();
            // The reward settings are read at closing time, not when the ad was shown. Without an
            // earned callback, as for a plain show(), there is no reward to announce.
            if (earned_ && core_->settings.grantReward) reward = core_->settings.reward;
        }
        if (reward) {
            // Handed over before the closed event, which keeps the promise that the reward comes
            // first.
            notify([reward = *reward](SimAd& ad) {
                if (ad.earned_) ad.earned_(reward);
            });
        }
        notify([](SimAd& ad) {
            if (ad.events.closed) ad.events.closed();
        });
        return true;
    }
    bool clickByUser() override {
        {
            std::lock_guard lock(core_->mutex);
            if (state_ != State::Showing || destroyed_) return false;
        }
        notify([](SimAd& ad) {
            if (ad.events.clicked) ad.events.clicked();
        });
        return true;
    }

protected:
    void start(RewardedAd::RewardEarned earned) {
        core_->record("show(" + name_ + ")");
        // A refused show is reported as an event, like a successful one, and leaves the ad's state
        // as it was.
        if (auto failure = refusal()) {
            notify([error = AdError{*failure}](SimAd& ad) {
                if (ad.events.failedToShow) ad.events.failedToShow(error);
            });
            return;
        }
        // Copied before the block below, since currentSettings() locks too. The payment and the
        // automatic close then use the same values.
        const SimulatedAdSettings settings = core_->currentSettings();
        {
            std::lock_guard lock(core_->mutex);
            state_ = State::Showing;
            earned_ = std::move(earned);
            // The screen slot shares ownership, so the ad stays alive while it shows even if the
            // game drops its pointer. Ad and core now hold each other; closing, destroying or
            // stopping breaks that cycle.
            core_->onScreen = this->shared_from_this();
        }
        notify([](SimAd& ad) {
            if (ad.events.opened) ad.events.opened();
        });
        notify([](SimAd& ad) {
            if (ad.events.impression) ad.events.impression();
        });
        // Zero or a negative value means no paid event: 2500 sends one with 2500 micros, 0 sends
        // none.
        if (settings.paidValueMicros > 0) {
            notify([value = AdValue{settings.paidValueMicros, settings.currencyCode}](SimAd& ad) {
                if (ad.events.paid) ad.events.paid(value);
            });
        }
        // Zero also closes the ad, just after the events handed over above; a negative value sets
        // no timer. If the user closes first, the timer finds the state Closed and does nothing.
        if (settings.autoCloseSeconds >= 0.0) {
            core_->deliver(settings.autoCloseSeconds, [self = this->shared_from_this()] { self->closeByUser(); });
        }
    }

private:
    enum class State { Loaded, Showing, Closed };

    /// Why a show is refused now, if it is. A scripted or set failure leaves
    /// the ad loaded, as a network hiccup would.
    [[nodiscard]] std::optional<std::string> refusal() {
        {
            std::lock_guard lock(core_->mutex);
            if (destroyed_) return std::string("The ad has been destroyed.");
            if (state_ != State::Loaded) return std::string("The ad has already been shown.");
            if (core_->onScreen) return std::string("Another ad is showing.");
        }
        // Asked last and outside the lock. A show refused for one of the reasons above therefore
        // does not use up a scripted failure, which waits for a show that could have succeeded.
        return core_->nextShowFailure(format_);
    }

    /// Runs an event on the main thread unless the ad is destroyed by then.
    template <class Event>
    void notify(Event event) {
        // The captured pointer keeps the ad alive until the event has run. Whether the ad is
        // destroyed is checked then, not now, so a destroy() in between silences events already
        // queued.
        core_->deliver(0.0, [self = this->shared_from_this(), event = std::move(event)] {
            {
                std::lock_guard lock(self->core_->mutex);
                if (self->destroyed_ || self->core_->stopped) return;
            }
            // Runs with the lock released, because a handler may well call show() or destroy(),
            // which take it.
            event(*self);
        });
    }

    std::shared_ptr<Core> core_;
    AdFormat format_;
    std::string name_;
    std::string source_;
    State state_ = State::Loaded;
    bool destroyed_ = false;
    RewardedAd::RewardEarned earned_;
};

// Adds the show that takes a reward callback. The using line for show is needed because declaring
// one overload here would hide the inherited show() without arguments.
class SimRewardedAd final : public SimAd<RewardedAd> {
public:
    using SimAd<RewardedAd>::SimAd;
    using SimAd<RewardedAd>::show;
    void show(RewardEarned earned) override { start(std::move(earned)); }
};

// Unlike the full-screen ads, a banner exists before it loads anything, never takes the screen
// slot, and sends the events of one load together in a single delivery.
class SimBanner final : public BannerView, public std::enable_shared_from_this<SimBanner> {
public:
    SimBanner(std::shared_ptr<Core> core, std::string name) : core_(std::move(core)), name_(std::move(name)) {}

    void loadAd(const AdRequest& request) override {
        core_->record("loadBanner(" + name_ + ", " + requestText(request) + ")");
        // The answer and the settings are fixed at the request; changes made during the latency
        // affect later loads only.
        const ScriptedLoad answer = core_->nextLoad(AdFormat::Banner);
        const SimulatedAdSettings settings = core_->currentSettings();
        core_->deliver(settings.loadLatencySeconds, [self = shared_from_this(), answer, settings] {
            if (!self->live()) return;
            if (answer.outcome != ScriptedLoad::Outcome::Fill) {
                const AdError error{answer.outcome == ScriptedLoad::Outcome::Error ? answer.errorMessage
                                                                                   : "No fill."};
                if (self->events.loadFailed) self->events.loadFailed(error);
                return;
            }
            if (self->events.loaded) self->events.loaded();
            // Checked again before each event, since the handler that has just run may have
            // destroyed the banner or stopped the network.
            if (self->live() && self->events.impression) self->events.impression();
            if (self->live() && settings.paidValueMicros > 0 && self->events.paid)
                self->events.paid(AdValue{settings.paidValueMicros, settings.currencyCode});
        });
    }
    void destroy() override {
        {
            std::lock_guard lock(core_->mutex);
            if (destroyed_) return;
            destroyed_ = true;
            // Only destroy() lowers the count, once for each banner; releasing the last pointer
            // without it leaves the banner counted.
            --core_->liveBanners;
        }
        core_->record("destroy(" + name_ + ")");
    }

private:
    [[nodiscard]] bool live() const {
        std::lock_guard lock(core_->mutex);
        return !destroyed_ && !core_->stopped;
    }

    std::shared_ptr<Core> core_;
    std::string name_;
    bool destroyed_ = false;
};

/// Hands a load's answer over after the latency; the ad is made when it arrives.
template <class Ad, class Made>
void answerLoad(const std::shared_ptr<Core>& core, AdFormat format, AdSdk::LoadDone<Ad> done) {
    // Taken at the request, so scripted answers go to loads in the order they were asked for,
    // whatever their latencies.
    const ScriptedLoad answer = core->nextLoad(format);
    const double latency = core->currentSettings().loadLatencySeconds;
    core->deliver(latency, [core, format, answer, done = std::move(done)] {
        {
            std::lock_guard lock(core->mutex);
            if (core->stopped) return;
        }
        if (!done) return;
        switch (answer.outcome) {
            case ScriptedLoad::Outcome::Fill:
                // The number is drawn on arrival. If a second load has a shorter latency and
                // arrives first, it gets the lower number. Loads without fill or with an error use
                // no number.
                done(std::make_shared<Made>(core, format, core->name(format)), std::nullopt);
                break;
            case ScriptedLoad::Outcome::NoFill:
                // No ad and no error together mean no fill; the caller must tell this apart from a
                // failure.
                done(nullptr, std::nullopt);
                break;
            case ScriptedLoad::Outcome::Error:
                done(nullptr, AdError{answer.errorMessage});
                break;
        }
    });
}

}  // namespace

// --- the network ----------------------------------------------------------------

SimulatedAdNetwork::SimulatedAdNetwork(MainThreadQueue& queue, SimulatedAdSettings settings)
    : SimulatedAdNetwork(queue, makeAdDelivery(queue), std::move(settings)) {}

SimulatedAdNetwork::SimulatedAdNetwork(MainThreadQueue& queue, std::unique_ptr<AdDelivery> delivery,
                                       SimulatedAdSettings settings)
    : core_(std::make_shared<Core>(queue, std::move(delivery), std::move(settings))) {}

// Ads held by the game can keep the core alive after this, so the network stops it explicitly
// instead of relying on the core's destructor.
SimulatedAdNetwork::~SimulatedAdNetwork() { stop(); }

void SimulatedAdNetwork::stop() {
    {
        std::lock_guard lock(core_->mutex);
        core_->stopped = true;
        // Lets go of the showing ad without a closed event; closeAd() then finds nothing on the
        // screen.
        core_->onScreen.reset();
    }
    // Called with the core's lock released, because stopping a delivery may wait for its worker
    // thread to end.
    core_->delivery->stop();
}

void SimulatedAdNetwork::flush() { core_->delivery->flush(); }

void SimulatedAdNetwork::setiOSAppPauseOnBackground(bool pause) {
    core_->record(std::string("setiOSAppPauseOnBackground(") + (pause ? "true" : "false") + ")");
}

void SimulatedAdNetwork::setRequestConfiguration(const RequestConfiguration& configuration) {
    core_->record("setRequestConfiguration(testDeviceIds=" + listText(configuration.testDeviceIds) +
                  ", childDirected=" + std::string(toString(configuration.tagForChildDirectedTreatment)) + ")");
    // Locked only after record(), which takes the mutex itself. The configuration is kept to be
    // read back and does not influence the answers to loads.
    std::lock_guard lock(core_->mutex);
    core_->configuration = configuration;
}

void SimulatedAdNetwork::initialize(InitializationDone done) {
    core_->record("initialize()");
    // Captures only the callback, not the core, and does not check the stopped flag: dropping this
    // answer after stop() is left to the delivery.
    core_->deliver(0.0, [done = std::move(done)] {
        if (done) done(InitializationStatus{{"GADMobileAds"}});
    });
}

void SimulatedAdNetwork::postToMainThread(std::function<void()> work) {
    {
        std::lock_guard lock(core_->mutex);
        if (core_->stopped) return;
    }
    // Goes straight to the queue rather than through the delivery, so flush() has no part in it.
    core_->queue.post(std::move(work));
}

void SimulatedAdNetwork::loadInterstitial(std::string_view adUnitId, const AdRequest& request,
                                          LoadDone<InterstitialAd> done) {
    core_->record("loadInterstitial(" + std::string(adUnitId) + ", " + requestText(request) + ")");
    answerLoad<InterstitialAd, SimAd<InterstitialAd>>(core_, AdFormat::Interstitial, std::move(done));
}

void SimulatedAdNetwork::loadRewarded(std::string_view adUnitId, const AdRequest& request,
                                      LoadDone<RewardedAd> done) {
    core_->record("loadRewarded(" + std::string(adUnitId) + ", " + requestText(request) + ")");
    answerLoad<RewardedAd, SimRewardedAd>(core_, AdFormat::Rewarded, std::move(done));
}

void SimulatedAdNetwork::loadAppOpen(std::string_view adUnitId, ScreenOrientation orientation,
                                     const AdRequest& request, LoadDone<AppOpenAd> done) {
    core_->record("loadAppOpen(" + std::string(adUnitId) + ", " +
                  (orientation == ScreenOrientation::Portrait ? "portrait" : "landscape") + ", " +
                  requestText(request) + ")");
    answerLoad<AppOpenAd, SimAd<AppOpenAd>>(core_, AdFormat::AppOpen, std::move(done));
}

std::shared_ptr<BannerView> SimulatedAdNetwork::createBanner(std::string_view adUnitId, AdSize size,
                                                             AdPosition position) {
    // Banners draw their number at once, not after a load, so that the record can already name
    // them.
    const std::string name = core_->name(AdFormat::Banner);
    core_->record("createBanner(" + std::string(adUnitId) + ", " + std::to_string(size.width) + "x" +
                  std::to_string(size.height) + ", " + std::string(toString(position)) + ") = " + name);
    {
        std::lock_guard lock(core_->mutex);
        ++core_->liveBanners;
    }
    return std::make_shared<SimBanner>(core_, name);
}

void SimulatedAdNetwork::openAdInspector(InspectorDone done) {
    core_->record("openAdInspector()");
    // Read when the inspector is opened; a setSettings() before the answer arrives does not change
    // the outcome.
    const std::string failure = core_->currentSettings().inspectorError;
    core_->deliver(0.0, [done = std::move(done), failure] {
        if (!done) return;
        if (failure.empty()) {
            done(std::nullopt);
        } else {
            done(AdError{failure});
        }
    });
}

// --- settings, scripting, the user ----------------------------------------------------

void SimulatedAdNetwork::setSettings(SimulatedAdSettings settings) {
    std::lock_guard lock(core_->mutex);
    core_->settings = std::move(settings);
}

SimulatedAdSettings SimulatedAdNetwork::settings() const { return core_->currentSettings(); }

void SimulatedAdNetwork::scriptLoad(AdFormat format, ScriptedLoad load) {
    std::lock_guard lock(core_->mutex);
    core_->loads[format].push_back(std::move(load));
}

void SimulatedAdNetwork::scriptShowFailure(AdFormat format, std::string message) {
    std::lock_guard lock(core_->mutex);
    core_->showFailures[format].push_back(std::move(message));
}

std::optional<AdFormat> SimulatedAdNetwork::adOnScreen() const {
    std::lock_guard lock(core_->mutex);
    if (!core_->onScreen) return std::nullopt;
    // format() takes no lock, so it may be called while this one is held.
    return core_->onScreen->format();
}

bool SimulatedAdNetwork::closeAd() {
    std::shared_ptr<Showable> shown;
    {
        std::lock_guard lock(core_->mutex);
        // The copy keeps the ad alive after closeByUser() empties the screen slot, and lets the
        // call run without the lock, which closeByUser() takes itself. If the ad closes in
        // between, the result is false.
        shown = core_->onScreen;
    }
    return shown && shown->closeByUser();
}

bool SimulatedAdNetwork::clickAd() {
    std::shared_ptr<Showable> shown;
    {
        std::lock_guard lock(core_->mutex);
        shown = core_->onScreen;
    }
    return shown && shown->clickByUser();
}

std::vector<std::string> SimulatedAdNetwork::requests() const {
    std::lock_guard lock(core_->mutex);
    const auto& kept = core_->requests.entries();
    // The copy is complete before the lock is released, so the caller's list is not affected by
    // calls recorded later.
    return {kept.begin(), kept.end()};
}

std::size_t SimulatedAdNetwork::forgottenRequests() const {
    std::lock_guard lock(core_->mutex);
    return core_->requests.forgotten();
}

void SimulatedAdNetwork::keepRequests(std::size_t limit) {
    std::lock_guard lock(core_->mutex);
    core_->requests.setLimit(limit);
}

RequestConfiguration SimulatedAdNetwork::requestConfiguration() const {
    std::lock_guard lock(core_->mutex);
    return core_->configuration;
}

int SimulatedAdNetwork::liveBannerCount() const {
    std::lock_guard lock(core_->mutex);
    return core_->liveBanners;
}

}  // namespace engine
