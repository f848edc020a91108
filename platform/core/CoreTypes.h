#pragma once

#include "platform/core/TypeRegistry.h"

namespace engine {

/// Registers the core's own components for scene files.
void registerCoreTypes(TypeRegistry& registry);

}  // namespace engine
