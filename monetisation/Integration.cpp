/*
 * Decides once per install which attribution services are registered, starts a registered one when
 * the stored interstitial-close count meets its ad count, and sends milestone events by name. The
 * steps are linked through the settings store: Initialized() writes a registration text per
 * service, InitSDK() reads it and stores a start flag, and StartSDK() acts on that flag in a later
 * run. Level and session milestones share sendMilestone() and keep one stored guard per list
 * index.
 */
#include "monetisation/Integration.h"

#include <ctime>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/device/Device.h"
#include "platform/sdk/AdjustSdk.h"
#include "platform/sdk/AnalyticsSdk.h"
#include "platform/sdk/SingularSdk.h"
#include "platform/settings/SettingsStore.h"

namespace monetisation {

using engine::Log;

// Thread-local, so the duplicate check in onCreate() sees only an instance created on the same
// thread.
thread_local engine::Ref<Integration> Integration::instance;

/// What one operation works with, looked up once per call.
struct Integration::Services {
    engine::SettingsStore* store = nullptr;
    APIData* data = nullptr;
    engine::AnalyticsSdk* analytics = nullptr;
    engine::SingularSdk* singular = nullptr;
    engine::TenjinSdk* tenjin = nullptr;
    engine::AdjustSdk* adjust = nullptr;

    // Only the store and the record are required; an SDK pointer may be null and is tested where
    // it is used.
    [[nodiscard]] bool ready() const noexcept { return store != nullptr && data != nullptr; }
};

namespace {

/// A milestone's name in a list, or nothing when the list is too short: the
/// service's event is then not sent (authored records cannot be that short,
/// the loader refuses them).
const std::string* nameAt(const std::vector<std::string>& names, std::size_t i) {
    return i < names.size() ? &names[i] : nullptr;
}

std::string textOf(const std::string* name) { return name != nullptr ? *name : std::string(); }

}  // namespace

int localSecondOfMinute(std::chrono::system_clock::time_point time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm local{};
    localtime_r(&seconds, &local);
    // A leap second reads 60: it belongs to the minute's last second.
    return local.tm_sec > 59 ? 59 : local.tm_sec;
}

void Integration::onCreate() {
    // A later copy goes at once, before it can be started or called.
    if (instance && instance.get() != this) {
        world().destroyImmediate(object());
        return;
    }
    instance = this;
    world().dontDestroyOnLoad(object());
    apiData.bind(world(), "Integration");
}

Integration::Services Integration::services() const {
    Services s;
    s.store = world().service<engine::SettingsStore>();
    s.data = apiData.get();
    s.analytics = world().service<engine::AnalyticsSdk>();
    s.singular = world().service<engine::SingularSdk>();
    s.tenjin = world().service<engine::TenjinSdk>();
    s.adjust = world().service<engine::AdjustSdk>();
    return s;
}

std::chrono::system_clock::time_point Integration::now() const {
    if (const auto* device = world().service<engine::Device>()) return device->clock().now();
    return std::chrono::system_clock::now();
}

// --- registration -------------------------------------------------------------

void Integration::Initialized() {
    const Services s = services();
    if (!s.ready()) return;
    // One reading of the clock for all four services.
    const int second = localSecondOfMinute(now());
    const APIData& d = *s.data;
    evaluate(s, SingularKey, d.SingularTime, d.SingularAdCount, "Singular", second,
             "Singular Not opening first time", "Greeneye");
    evaluate(s, KochavaKey, d.KochavaTime, d.KochavaAdCount, "Kochava", second,
             "Kochava Not opening first time", "Blueeye");
    evaluate(s, TenjinKey, d.TenjinTime, d.TenjinAdCount, "Tenjin", second,
             "Tenjin Not opening first time", "Pinkeye");
    evaluate(s, AdjustKey, d.AdjustTime, d.AdjustAdCount, "Adjust", second,
             "Adjust Not opening first time", "Whiteeye");
    // Runs after the four evaluations because it reads the texts they store: with no AdClose
    // stored the count is 0, so a service just registered with ad count 0 starts within this same
    // call.
    InitSDK();
}

void Integration::evaluate(const Services& s, const std::string& key, int threshold, int adCount,
                           const std::string& service, int secondOfMinute, const char* repeatMessage,
                           const char* marker) {
    // A missing key reads as FirstTime, so the first call decides; both outcomes overwrite it and
    // later calls stop here, even if the threshold has changed since.
    if (s.store->getString(key, FirstTime) != FirstTime) {
        Log::write(repeatMessage);
        return;
    }
    // The threshold is inclusive: 29 registers on seconds 0 to 29 and refuses on 30 to 59, 59 or
    // more registers at any second, and a negative value at none.
    if (secondOfMinute > threshold) {
        s.store->setString(key, NotRegistered);
        return;
    }
    s.store->setString(key, Registered);
    Log::write(marker);
    Log::write(service + " time   " + std::to_string(threshold) + "  " + service + " ad count   " +
               std::to_string(adCount));
}

// --- initialisation at the ad count and restart ----------------------------------

void Integration::InitSDK() {
    const Services s = services();
    if (!s.ready()) return;
    // The matches below are exact: an ad count of 3 starts its service at AdClose 3, not at 2 or
    // 4, so InitSDK() has to run at each new count.
    const int count = s.store->getInt("AdClose", 0);
    const APIData& d = *s.data;
    if (count == d.SingularAdCount && s.store->getString(SingularKey, FirstTime) == Registered)
        initSingular(s);
    if (count == d.TenjinAdCount && s.store->getString(TenjinKey, FirstTime) == Registered)
        initTenjin(s);
    if (count == d.AdjustAdCount && s.store->getString(AdjustKey, FirstTime) == Registered)
        initAdjust(s);
}

void Integration::initSingular(const Services& s) {
    Log::write("Singular Initialization");
    // This flag makes StartSDK() initialise the service again in later runs; it is stored even
    // when the SDK is absent now.
    s.store->setInt(SingularRegInit, 1);
    if (s.singular != nullptr) {
        s.singular->initialize();
        s.singular->event("GreenEye");
    }
    Log::write("GREENEYE");
    if (s.analytics != nullptr) s.analytics->logEvent("Blackeye");
}

void Integration::initTenjin(const Services& s) {
    // Has to come first, as it fills tenjinInstance for the event below; without the service the
    // member is left as it was, hence the test.
    obtainTenjin(s);
    if (tenjinInstance) tenjinInstance->sendEvent("Pinkeye");
    s.store->setInt(TenjinRegInit, 1);
    if (s.analytics != nullptr) s.analytics->logEvent("Pinkeye");
}

void Integration::initAdjust(const Services& s) {
    startAdjust(s);
    Log::write("Adjust Init");
    if (s.adjust != nullptr) s.adjust->trackEvent("whiteeye");
    Log::write("Adjust Event Trigger");
    s.store->setInt(AdjustRegInit, 1);
    if (s.analytics != nullptr) s.analytics->logEvent("Whiteeye");
}

void Integration::obtainTenjin(const Services& s) {
    if (s.tenjin == nullptr) return;
    // Kept in a member because sendMilestone() reads it directly instead of looking the service
    // up; s.data must not be null, which the callers ensure through ready().
    tenjinInstance = s.tenjin->getInstance(s.data->TenjinId);
    if (tenjinInstance) tenjinInstance->connect();
}

void Integration::startAdjust(const Services& s) {
    if (s.adjust == nullptr) return;
    engine::AdjustConfig config;
    config.appToken = s.data->AdjustId;
    // Only 0 selects production; any other value selects the sandbox.
    config.environment =
        s.data->Sandbox == 0 ? engine::AdjustEnvironment::Production : engine::AdjustEnvironment::Sandbox;
    s.adjust->start(config);
}

void Integration::StartSDK() {
    const Services s = services();
    if (!s.ready()) return;
    // Restarts use the plain start steps, not the init functions, so the first-start events are
    // not sent again.
    if (s.store->getInt(SingularRegInit, 0) == 1 && s.singular != nullptr) s.singular->initialize();
    if (s.store->getInt(TenjinRegInit, 0) == 1) obtainTenjin(s);
    if (s.store->getInt(AdjustRegInit, 0) == 1) startAdjust(s);
}

// --- milestones ---------------------------------------------------------------------

// The event names of one milestone, one list a service, read at the same index.
struct Integration::MilestoneNames {
    const std::vector<std::string>& firebase;
    const std::vector<std::string>& singular;
    const std::vector<std::string>& adjust;
    const std::vector<std::string>& tenjin;
};

Integration::SentMilestone Integration::sendMilestone(const Services& s, const MilestoneNames& names,
                                                      std::size_t i) {
    const std::string* firebase = nameAt(names.firebase, i);
    const std::string* singular = nameAt(names.singular, i);
    const std::string* adjust = nameAt(names.adjust, i);
    const std::string* tenjin = nameAt(names.tenjin, i);
    if (s.analytics != nullptr && firebase != nullptr) s.analytics->logEvent(*firebase);
    if (s.singular != nullptr && singular != nullptr && s.singular->isInitialized()) {
        s.singular->event(*singular);
        Log::write("Singular Level Triggered " + *singular);
    }
    if (s.adjust != nullptr && adjust != nullptr) s.adjust->trackEvent(*adjust);
    if (tenjinInstance && tenjin != nullptr) tenjinInstance->sendEvent(*tenjin);
    // The names are returned whether or not a call was made, and they point into the record's
    // lists, so they hold only while those lists stay unchanged.
    return {firebase, singular};
}

void Integration::OnLevelReached(int levelNumber) {
    const Services s = services();
    if (!s.ready()) return;
    const APIData& d = *s.data;
    const MilestoneNames names{d.FirebaseTriggeredLevelReachedEventname, d.SingularTriggerLevelReachedEventname,
                               d.AdjustTriggeredLevelReachedEventname, d.TenjinTriggeredLevelReachedEventname};
    for (std::size_t i = 0; i < d.SingularTriggerLevelReached.size(); ++i) {
        // The guard is tied to the position in the list, so inserting or reordering entries pairs
        // old guards with other milestones.
        const std::string guard = "EventLevelReached" + std::to_string(i);
        // An absent guard reads 1, meaning not yet sent. With triggers 3, 5 and 10, a level count
        // of 6 sends entries 0 and 1 if still open and skips entry 2, so a jump past a trigger is
        // caught up.
        if (d.SingularTriggerLevelReached[i] > levelNumber || s.store->getInt(guard, 1) != 1) continue;
        const SentMilestone sent = sendMilestone(s, names, i);
        Log::write("Firebase Level Triggered " + textOf(sent.firebase));
        Log::write("Event Level Triggered " + textOf(sent.singular));
        // Closed only after sending, so a run that ends in between sends the milestone again
        // rather than losing it.
        s.store->setInt(guard, 0);
    }
}

void Integration::OnSessionReached(int sessionNumber) {
    const Services s = services();
    if (!s.ready()) return;
    const APIData& d = *s.data;
    const MilestoneNames names{d.FirebaseTriggeredSessionReachedEventname,
                               d.SingularTriggerSessionReachedEventname,
                               d.AdjustTriggeredSessionReachedEventname,
                               d.TenjinTriggeredSessionReachedEventname};
    for (std::size_t i = 0; i < d.kochavaTriggerSessionReached.size(); ++i) {
        // A prefix of its own keeps session entry 0 apart from level entry 0 in the same store.
        const std::string guard = "EventSessionReached" + std::to_string(i);
        if (d.kochavaTriggerSessionReached[i] > sessionNumber || s.store->getInt(guard, 1) != 1) continue;
        sendMilestone(s, names, i);
        Log::write("Kochava Session Triggered " + std::to_string(d.kochavaTriggerSessionReached[i]));
        Log::write(std::to_string(i) + "  th session event");
        s.store->setInt(guard, 0);
    }
}

void Integration::AdcountImpression(int addcount) {
    const Services s = services();
    if (!s.ready() || s.analytics == nullptr) return;
    const APIData& d = *s.data;
    for (std::size_t i = 0; i < d.AdCountEventName.size(); ++i) {
        // No guard is stored, so repeating a count repeats its events. With AdCount 5, 10, 5 and a
        // count of 5, names 0 and 2 are sent; a name without a count at its index is skipped.
        if (i < d.AdCount.size() && d.AdCount[i] == addcount) s.analytics->logEvent(d.AdCountEventName[i]);
    }
}

}  // namespace monetisation
