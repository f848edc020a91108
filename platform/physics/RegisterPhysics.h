#pragma once

#include "platform/core/TypeRegistry.h"

namespace engine {

/// Registers RigidBody and the colliders for scene files.
void registerPhysicsTypes(TypeRegistry& registry);

}  // namespace engine
