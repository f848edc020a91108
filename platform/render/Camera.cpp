#include "platform/render/Camera.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/core/World.h"

namespace engine {

std::optional<FieldError> Camera::validate() const {
    if (!(fieldOfView > 0.0f && fieldOfView < 180.0f))
        return FieldError{"fieldOfView", "must be between 0 and 180 degrees"};
    if (!(nearClip > 0.0f)) return FieldError{"nearClip", "must be positive"};
    if (!(farClip > nearClip) || !std::isfinite(farClip))
        return FieldError{"farClip", "must be greater than nearClip"};
    return std::nullopt;
}

// The scene's axes are left-handed (+Z forward with +X right): the right-handed
// GL forms would show it mirrored, so the left-handed ones are used and the
// projection alone turns the view into GL's clip space.
glm::mat4 Camera::viewMatrix() const {
    const Object& self = object();
    const glm::vec3 eye = self.position();
    return glm::lookAtLH(eye, eye + self.forward(), self.up());
}

glm::mat4 Camera::projectionMatrix(float aspect) const {
    const float safeAspect = aspect > 0.0f && std::isfinite(aspect) ? aspect : 1.0f;
    return glm::perspectiveLH_NO(glm::radians(fieldOfView), safeAspect, nearClip, farClip);
}

namespace {

Camera* searchMain(const World& world) {
    for (Object* tagged : world.findAllWithTag(Camera::kMainTag))
        if (Camera* camera = tagged->getComponent<Camera>()) return camera;
    return world.findComponent<Camera>();
}

// The last camera main() found, kept while no search could answer otherwise:
// every change that could (objects made, destroyed or re-parented, tags
// set, components added, the activity of an object holding a camera
// switched) moves one of the two versions.
// The search walks the whole scene, and the headless bot asks every frame.
// (Finding none is not kept: a world made later may hold equal versions.)
// One a thread: the balance runs whole worlds on several.
struct MainCamera {
    const World* world = nullptr;
    std::uint64_t hierarchy = 0;
    std::uint64_t activity = 0;
    Ref<Camera> camera;  // empty once it is destroyed
};
thread_local MainCamera lastMain;

}  // namespace

Camera* Camera::main(const World& world) {
    MainCamera& last = lastMain;
    if (last.world == &world && last.hierarchy == world.hierarchyVersion() &&
        last.activity == world.watchedActivityVersion()) {
        Camera* camera = last.camera.get();
        if (camera != nullptr && camera->object().alive() && camera->object().activeInHierarchy())
            return camera;
    }
    Camera* camera = searchMain(world);
    last.world = &world;
    last.hierarchy = world.hierarchyVersion();
    last.activity = world.watchedActivityVersion();
    last.camera.reset(camera);
    return camera;
}

}  // namespace engine
