#pragma once

#include "platform/core/TypeRegistry.h"

namespace extras {

/// Registers the sharing and appearance behaviours for scene files.
void registerExtrasTypes(engine::TypeRegistry& registry);

}  // namespace extras
