/*
 * Ties component names to C++ types, and field and operation names to member pointers, in the
 * registry passed in. The names are plain strings, independent of the members, so a C++ member can
 * be renamed without touching scene files, while a changed string no longer matches existing ones.
 */
#include "platform/render/RenderTypes.h"

#include "platform/core/TypeRegistry.h"
#include "platform/render/Camera.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleEffect.h"

namespace engine {

void registerRenderTypes(TypeRegistry& registry) {
    // "material" binds to the string materialName, so a scene supplies a library name, not a
    // material object.
    registry.add<MeshRenderer>("MeshRenderer")
        .field("mesh", &MeshRenderer::mesh)
        .field("material", &MeshRenderer::materialName);
    registry.add<LineRenderer>("LineRenderer")
        .field("points", &LineRenderer::points)
        .field("width", &LineRenderer::width)
        .field("color", &LineRenderer::color)
        .field("useWorldSpace", &LineRenderer::useWorldSpace);
    // Only settings are registered; the playing flag, clock and play count stay runtime state.
    registry.add<ParticleEffect>("ParticleEffect")
        .field("playOnAwake", &ParticleEffect::playOnAwake)
        .field("loop", &ParticleEffect::loop)
        .field("duration", &ParticleEffect::duration)
        .field("startSize", &ParticleEffect::startSize)
        .field("startColor", &ParticleEffect::startColor)
        .field("emissionRate", &ParticleEffect::emissionRate)
        .operation("Play", &ParticleEffect::Play)
        .operation("Stop", &ParticleEffect::Stop);
    registry.add<Camera>("Camera")
        .field("fieldOfView", &Camera::fieldOfView)
        .field("nearClip", &Camera::nearClip)
        .field("farClip", &Camera::farClip)
        .field("backgroundColor", &Camera::backgroundColor);
}

}  // namespace engine
