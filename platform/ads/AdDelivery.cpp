/*
 * Picks the delivery by preprocessor, so the web build neither includes the threaded class's
 * header nor refers to it.
 */
#include "platform/ads/AdDelivery.h"

#include "platform/ads/QueuedAdDelivery.h"
#if !defined(__EMSCRIPTEN__)
#include "platform/ads/NativeAdDelivery.h"
#endif

namespace engine {

std::unique_ptr<AdDelivery> makeAdDelivery(MainThreadQueue& queue) {
#if defined(__EMSCRIPTEN__)
    return std::make_unique<QueuedAdDelivery>(queue);
#else
    return std::make_unique<NativeAdDelivery>(queue);
#endif
}

}  // namespace engine
