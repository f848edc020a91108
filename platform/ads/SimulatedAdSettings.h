#pragma once

#include <cstdint>
#include <string>

#include "platform/ads/AdTypes.h"

namespace engine {

/// How the simulated ad network answers when a test has scripted nothing else.
struct SimulatedAdSettings {
    bool fill = true;                 ///< a load serves an ad; false: neither ad nor error (no fill)
    std::string loadError;            ///< not empty: every load fails with this message
    double loadLatencySeconds = 0.0;  ///< real time from a load request to its completion
    std::string showError;            ///< not empty: every show fails with this message
    std::int64_t paidValueMicros = 0;  ///< value of each impression; 0 or less: no paid event
    std::string currencyCode = "USD";
    /// A full-screen ad closes by itself this long (real time) after it
    /// opened; negative: it stays until the user closes it (closeAd()).
    double autoCloseSeconds = -1.0;
    bool grantReward = true;  ///< a rewarded ad earns its reward before it closes
    Reward reward{"coins", 10.0};
    std::string adSourceName = "AdMob Network";  ///< the adapter named in every response
    std::string inspectorError;                  ///< not empty: the ad inspector fails to open
};

/// What one scripted load of a format answers.
struct ScriptedLoad {
    enum class Outcome { Fill, NoFill, Error };
    Outcome outcome = Outcome::Fill;
    std::string errorMessage;  ///< for Error
};

}  // namespace engine
