#pragma once

namespace engine {

class TypeRegistry;

/// Registers the animation components ("Animator") for scene files.
void registerAnimTypes(TypeRegistry& registry);

}  // namespace engine
