#pragma once

#include "platform/core/TypeRegistry.h"

namespace paths {

/// Registers the waypoint path classes (CarPath, NodeScript) for scene files.
void registerPathsTypes(engine::TypeRegistry& registry);

}  // namespace paths
