#pragma once

namespace engine {

class TypeRegistry;

/// Registers the sound components ("AudioSource") for scene files.
void registerAudioTypes(TypeRegistry& registry);

}  // namespace engine
