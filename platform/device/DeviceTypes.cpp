/*
 * Leaves the registry unchanged, as the registration function has an empty body.
 */
#include "platform/device/DeviceTypes.h"

#include "platform/core/TypeRegistry.h"

namespace engine {

void registerDeviceTypes(TypeRegistry& /*registry*/) {}

}  // namespace engine
