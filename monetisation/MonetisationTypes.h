#pragma once

#include "platform/core/TypeRegistry.h"

namespace monetisation {

/// Registers the monetisation components for scene files: "Integration",
/// "ServerReqData", "LevelStats", "FirebaseManager".
void registerMonetisationTypes(engine::TypeRegistry& registry);

}  // namespace monetisation
