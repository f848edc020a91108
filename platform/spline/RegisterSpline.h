#pragma once

#include "platform/core/TypeRegistry.h"

namespace engine {

/// Registers SplineCourse and SplineFollower for scene files.
void registerSplineTypes(TypeRegistry& registry);

}  // namespace engine
