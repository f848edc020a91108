#pragma once

#include <memory>
#include <string_view>

namespace engine {

/// An instance of the "Tenjin" SDK obtained for one API key.
class TenjinInstance {
public:
    TenjinInstance() = default;
    virtual ~TenjinInstance() = default;
    TenjinInstance(const TenjinInstance&) = delete;
    TenjinInstance& operator=(const TenjinInstance&) = delete;

    /// Connects the instance to the service (reports the app's start).
    virtual void connect() = 0;
    /// Sends an event by name.
    virtual void sendEvent(std::string_view name) = 0;
};

/// The "Tenjin" attribution SDK. A world service (`world.setService<TenjinSdk>`).
class TenjinSdk {
public:
    TenjinSdk() = default;
    virtual ~TenjinSdk() = default;
    TenjinSdk(const TenjinSdk&) = delete;
    TenjinSdk& operator=(const TenjinSdk&) = delete;

    /// The SDK instance for an API key; the same key gives the same instance.
    [[nodiscard]] virtual std::shared_ptr<TenjinInstance> getInstance(std::string_view apiKey) = 0;
};

}  // namespace engine
