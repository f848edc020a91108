#pragma once

#include <string_view>

namespace engine {

/// The "Singular" attribution SDK. A world service (`world.setService<SingularSdk>`).
/// It is initialised without arguments: an implementation that needs the
/// API key and secret takes them from its own set-up (the build's settings),
/// never from the game's configuration record, so they never pass through
/// game code.
class SingularSdk {
public:
    SingularSdk() = default;
    virtual ~SingularSdk() = default;
    SingularSdk(const SingularSdk&) = delete;
    SingularSdk& operator=(const SingularSdk&) = delete;

    /// Starts the SDK; calling it again is harmless.
    virtual void initialize() = 0;
    /// Whether initialize() has been called in this run.
    [[nodiscard]] virtual bool isInitialized() = 0;
    /// Sends an event by name.
    virtual void event(std::string_view name) = 0;
    /// Reports ad revenue: the ad platform's name, the currency code and the amount.
    virtual void adRevenue(std::string_view adPlatform, std::string_view currency, double amount) = 0;
};

}  // namespace engine
