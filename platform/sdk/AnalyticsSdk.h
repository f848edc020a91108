#pragma once

#include <functional>
#include <string_view>

namespace engine {

/// Outcome of the analytics SDK's dependency check.
enum class DependencyStatus {
    Available,
    UnavailableDisabled,
    UnavailableInvalid,
    UnavailableMissing,
    UnavailablePermission,
    UnavailableUpdateRequired,
    UnavailableUpdating,
    UnavailableOther,
};

/// The analytics service's SDK. A world service (`world.setService<AnalyticsSdk>`).
class AnalyticsSdk {
public:
    using DependencyCheckDone = std::function<void(DependencyStatus)>;

    /// The SDK's predefined login event.
    static constexpr std::string_view kEventLogin = "login";

    AnalyticsSdk() = default;
    virtual ~AnalyticsSdk() = default;
    AnalyticsSdk(const AnalyticsSdk&) = delete;
    AnalyticsSdk& operator=(const AnalyticsSdk&) = delete;

    /// Checks (and where it can, repairs) the platform dependencies, without
    /// blocking; `done` gets the status later, on the main thread.
    virtual void checkAndFixDependencies(DependencyCheckDone done) = 0;
    /// Logs an event by name, without parameters.
    virtual void logEvent(std::string_view name) = 0;
};

}  // namespace engine
