/*
 * Fills one registry by calling each module's registration function, the platform modules first,
 * then the game folders and the samples. GameSession calls it before it builds its world on the
 * same registry, so the types are known before a scene opens. A class added to one of these
 * modules needs no change here, but a new module needs its include and its call.
 */
#include "apps/sim/session/GameTypes.h"

#include "ai/AiTypes.h"
#include "apps/sim/session/SampleBehaviours.h"
#include "extras/ExtrasTypes.h"
#include "monetisation/MonetisationTypes.h"
#include "obstacles/ObstaclesTypes.h"
#include "paths/PathsTypes.h"
#include "platform/anim/AnimTypes.h"
#include "platform/audio/AudioTypes.h"
#include "platform/core/CoreTypes.h"
#include "platform/device/DeviceTypes.h"
#include "platform/physics/RegisterPhysics.h"
#include "platform/render/RenderTypes.h"
#include "platform/spline/RegisterSpline.h"
#include "platform/ui/UiTypes.h"
#include "race/RaceTypes.h"

namespace race_app {

void registerGameTypes(engine::TypeRegistry& registry) {
    engine::registerCoreTypes(registry);
    engine::registerPhysicsTypes(registry);
    engine::registerSplineTypes(registry);
    engine::registerAnimTypes(registry);
    engine::registerUiTypes(registry);
    engine::registerRenderTypes(registry);
    engine::registerAudioTypes(registry);
    engine::registerDeviceTypes(registry);
    race::registerRaceTypes(registry);
    ai::registerAiTypes(registry);
    obstacles::registerObstaclesTypes(registry);
    paths::registerPathsTypes(registry);
    extras::registerExtrasTypes(registry);
    monetisation::registerMonetisationTypes(registry);
    registerSampleTypes(registry);
}

}  // namespace race_app
