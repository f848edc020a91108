#pragma once

#include "platform/core/TypeRegistry.h"

namespace ai {

/// Registers the AI runners' behaviours for scene files: "enemyscript",
/// "enemyforce", "crowd".
void registerAiTypes(engine::TypeRegistry& registry);

}  // namespace ai
