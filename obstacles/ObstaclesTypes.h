#pragma once

#include "platform/core/TypeRegistry.h"

namespace obstacles {

/// Registers the obstacles and small props for scene files.
void registerObstaclesTypes(engine::TypeRegistry& registry);

}  // namespace obstacles
