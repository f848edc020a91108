#pragma once

#include "platform/ads/FullScreenAd.h"

namespace engine {

/// A loaded app-open ad: shown when the app comes back to the foreground.
class AppOpenAd : public FullScreenAd {};

}  // namespace engine
