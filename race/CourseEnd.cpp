#include "race/CourseEnd.h"

#include "platform/core/Object.h"

namespace race {

std::optional<engine::FieldError> CourseEnd::validate() const {
    if (!course) return engine::FieldError{"course", "the arena needs the course it ends"};
    return std::nullopt;
}

void CourseEnd::onCreate() {
    if (!course) return;
    // The course may stand later in the scene than the arena: its spline is
    // then not built yet, and building it here changes nothing for later.
    if (course->path() == nullptr) course->rebuild();
    const engine::SplinePath* path = course->path();
    if (path == nullptr) return;
    object().setPosition(path->position(1.0) + glm::vec3(0.0f, lift, 0.0f));
}

}  // namespace race
