/*
 * Logs each call to the shared log; initialize() also sets the flag that isInitialized() returns,
 * and events are recorded whether or not it is set.
 */
#include "platform/sdk/SimulatedSingular.h"

#include <string>

namespace engine {

void SimulatedSingular::initialize() {
    log_.record("Singular", "initialize");
    initialized_ = true;
}

bool SimulatedSingular::isInitialized() {
    // The query is logged too, so polling adds entries.
    log_.record("Singular", "isInitialized");
    return initialized_;
}

void SimulatedSingular::event(std::string_view name) {
    log_.record("Singular", "event", {std::string(name)});
}

void SimulatedSingular::adRevenue(std::string_view adPlatform, std::string_view currency,
                                  double amount) {
    log_.record("Singular", "adRevenue",
                {std::string(adPlatform), std::string(currency), sdkNumberText(amount)});
}

}  // namespace engine
