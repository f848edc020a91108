#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "monetisation/APIDataRef.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/sdk/TenjinSdk.h"

namespace engine {
class SettingsStore;
class AnalyticsSdk;
class SingularSdk;
class TenjinSdk;
class AdjustSdk;
}  // namespace engine

namespace monetisation {

/// Talks to the attribution services "Singular", "Kochava", "Tenjin" and
/// "Adjust": registers the install with each by the local clock once, starts
/// a registered service when the interstitial-close count reaches its ad
/// count, restarts the services started in earlier runs, and sends the level,
/// session and interstitial-count milestone events. A persistent singleton.
///
/// The SDKs, the settings store and the clock are world services
/// (AnalyticsSdk, SingularSdk, TenjinSdk, AdjustSdk, SettingsStore, Device);
/// a call to a service that is not there is skipped, the rest goes on.
class Integration final : public engine::Component {
public:
    /// The singleton; empty until the first instance is created.
    static thread_local engine::Ref<Integration> instance;

    APIDataRef apiData;  ///< the shared configuration record
    std::string SingularKey = "Singular";
    std::string KochavaKey = "Kochava";
    std::string TenjinKey = "Tenjin";
    std::string AdjustKey = "Adjust";
    std::string FirstTime = "FirstTime";
    std::string Registered = "Registered";
    std::string NotRegistered = "NotRegistered";
    std::string SingularRegInit = "SingularRegInit";
    std::string KochavaRegInit = "KochavaRegInit";  ///< kept for the record; no operation uses it
    std::string TenjinRegInit = "TenjinRegInit";
    std::string AdjustRegInit = "AdjustRegInit";
    /// The "Tenjin" SDK instance obtained in this run; empty until then.
    std::shared_ptr<engine::TenjinInstance> tenjinInstance;

    void onCreate() override;

    /// Evaluates the registration of every service still at "FirstTime" by
    /// the seconds of the local clock, then runs InitSDK().
    void Initialized();
    /// Starts again every service whose start flag an earlier run stored.
    void StartSDK();
    /// Initialises each registered service whose ad count equals the
    /// interstitial-close count ("AdClose").
    void InitSDK();
    /// Fires the level milestones due at this number of levels played.
    void OnLevelReached(int levelNumber);
    /// Fires the session milestones due at this number of sessions played.
    void OnSessionReached(int sessionNumber);
    /// Sends the analytics event of every AdCount entry equal to the count.
    void AdcountImpression(int addcount);

private:
    struct Services;
    struct MilestoneNames;
    /// The names a milestone sent to the analytics service and to "Singular".
    struct SentMilestone {
        const std::string* firebase;
        const std::string* singular;
    };
    /// Sends milestone i to every service that has a name for it.
    SentMilestone sendMilestone(const Services& s, const MilestoneNames& names, std::size_t i);

    [[nodiscard]] Services services() const;
    [[nodiscard]] std::chrono::system_clock::time_point now() const;
    void evaluate(const Services& s, const std::string& key, int threshold, int adCount,
                  const std::string& service, int secondOfMinute, const char* repeatMessage,
                  const char* marker);
    void initSingular(const Services& s);
    void initTenjin(const Services& s);
    void initAdjust(const Services& s);
    void obtainTenjin(const Services& s);
    void startAdjust(const Services& s);
};

/// The seconds component (0 to 59) of a time as the local clock shows it.
[[nodiscard]] int localSecondOfMinute(std::chrono::system_clock::time_point time);

}  // namespace monetisation
