/*
 * Makes the component switch usable from scene data, with two name lists as fields and one
 * callable operation.
 */
#include "platform/core/CoreTypes.h"

#include "platform/core/ComponentSwitch.h"

namespace engine {

void registerCoreTypes(TypeRegistry& registry) {
    registry.add<ComponentSwitch>("ComponentSwitch")
        .field("enable", &ComponentSwitch::enable)
        .field("disable", &ComponentSwitch::disable)
        .operation("Switch", &ComponentSwitch::Switch);
}

}  // namespace engine
