#pragma once

namespace engine {

class TypeRegistry;

/// Registers the scene-drawing components ("MeshRenderer", "LineRenderer",
/// "ParticleEffect", "Camera") for scene files.
void registerRenderTypes(TypeRegistry& registry);

}  // namespace engine
