#include "apps/sim/session/GameTypes.h"

#include "apps/sim/session/SampleBehaviours.h"

namespace race_app {

void registerGameTypes(engine::TypeRegistry& registry) {
    registerSampleTypes(registry);
}

}  // namespace race_app
