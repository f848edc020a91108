/*
 * Hands out one cached instance per API key and logs both the request and the calls on it.
 */
#include "platform/sdk/SimulatedTenjin.h"

namespace engine {

// Holds a reference to the log, so the log must outlive every shared_ptr a caller keeps.
class SimulatedTenjin::Instance final : public TenjinInstance {
public:
    Instance(SdkCallLog& log, std::string apiKey) : log_(log), apiKey_(std::move(apiKey)) {}

    void connect() override { log_.record("Tenjin", "connect", {apiKey_}); }
    void sendEvent(std::string_view name) override {
        log_.record("Tenjin", "sendEvent", {apiKey_, std::string(name)});
    }

private:
    SdkCallLog& log_;
    std::string apiKey_;
};

std::shared_ptr<TenjinInstance> SimulatedTenjin::getInstance(std::string_view apiKey) {
    // Logged before the lookup, so repeat requests for a cached key appear too.
    log_.record("Tenjin", "getInstance", {std::string(apiKey)});
    auto it = instances_.find(apiKey);
    if (it == instances_.end())
        it = instances_.emplace(std::string(apiKey), std::make_shared<Instance>(log_, std::string(apiKey))).first;
    return it->second;
}

}  // namespace engine
