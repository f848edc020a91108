#pragma once

#include "platform/ads/FullScreenAd.h"

namespace engine {

/// A loaded interstitial: shown between screens, closed by the user.
class InterstitialAd : public FullScreenAd {};

}  // namespace engine
