/*
 * Turns each SDK call into one log entry, flattening config and revenue structs into text
 * arguments in a fixed order that text comparisons on the log depend on; only start() changes
 * other state.
 */
#include "platform/sdk/SimulatedAdjust.h"

namespace engine {

void SimulatedAdjust::start(const AdjustConfig& config) {
    log_.record("Adjust", "start", {config.appToken, std::string(toString(config.environment))});
    started_ = true;
}

void SimulatedAdjust::trackEvent(std::string_view eventToken) {
    log_.record("Adjust", "trackEvent", {std::string(eventToken)});
}

void SimulatedAdjust::trackAdRevenue(const AdjustAdRevenue& revenue) {
    log_.record("Adjust", "trackAdRevenue",
                {revenue.source, sdkNumberText(revenue.revenue), revenue.currency, revenue.adRevenueNetwork});
}

}  // namespace engine
