/*
 * Either service may be absent from the world, in which case its step is skipped and the frame is
 * just the world's step.
 */
#include "apps/sim/session/HeadlessFrame.h"

#include "apps/sim/session/FrameExactHttpClient.h"
#include "platform/ads/SimulatedAdNetwork.h"
#include "platform/core/World.h"

namespace race_app {

void stepHeadlessFrame(engine::World& world, float frameTime) {
    if (auto* http = world.service<FrameExactHttpClient>()) http->settle();
    if (auto* ads = world.service<engine::SimulatedAdNetwork>()) ads->flush();
    world.step(frameTime);
}

}  // namespace race_app
