#pragma once

#include <string>
#include <string_view>

namespace engine {

/// Where the "Adjust" SDK reports to.
enum class AdjustEnvironment { Production, Sandbox };

/// What the "Adjust" SDK is started with.
struct AdjustConfig {
    std::string appToken;  ///< the app's identifier at the service
    AdjustEnvironment environment = AdjustEnvironment::Production;
};

/// One ad revenue record for the "Adjust" SDK.
struct AdjustAdRevenue {
    std::string source;            ///< revenue source, e.g. "admob_sdk"
    double revenue = 0.0;          ///< amount in `currency`
    std::string currency;          ///< currency code
    std::string adRevenueNetwork;  ///< the ad network that served the ad

    void setRevenue(double amount, std::string currencyCode) {
        revenue = amount;
        currency = std::move(currencyCode);
    }
};

/// The "Adjust" attribution SDK. A world service (`world.setService<AdjustSdk>`).
class AdjustSdk {
public:
    AdjustSdk() = default;
    virtual ~AdjustSdk() = default;
    AdjustSdk(const AdjustSdk&) = delete;
    AdjustSdk& operator=(const AdjustSdk&) = delete;

    /// Starts the SDK with an app identifier and environment.
    virtual void start(const AdjustConfig& config) = 0;
    /// Tracks an event given its event identifier.
    virtual void trackEvent(std::string_view eventToken) = 0;
    /// Tracks an ad revenue record.
    virtual void trackAdRevenue(const AdjustAdRevenue& revenue) = 0;
};

/// "production" or "sandbox".
[[nodiscard]] constexpr std::string_view toString(AdjustEnvironment environment) noexcept {
    return environment == AdjustEnvironment::Production ? "production" : "sandbox";
}

}  // namespace engine
