#pragma once

#include "platform/core/TypeRegistry.h"

namespace race_app {

/// Registers every component class that scene files may name: the engine's
/// and each game folder's, through their one registration function each.
void registerGameTypes(engine::TypeRegistry& registry);

}  // namespace race_app
