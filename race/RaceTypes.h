#pragma once

#include "platform/core/TypeRegistry.h"

namespace race {

/// Registers the race flow's behaviours for scene files.
void registerRaceTypes(engine::TypeRegistry& registry);

}  // namespace race
