#include "apps/sim/session/GameTypes.h"

#include "apps/sim/session/SampleBehaviours.h"
#include "platform/core/CoreTypes.h"
#include "platform/physics/RegisterPhysics.h"
#include "platform/spline/RegisterSpline.h"

namespace race_app {

void registerGameTypes(engine::TypeRegistry& registry) {
    engine::registerCoreTypes(registry);
    engine::registerPhysicsTypes(registry);
    engine::registerSplineTypes(registry);
    registerSampleTypes(registry);
}

}  // namespace race_app
