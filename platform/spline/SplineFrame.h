#pragma once

#include <glm/vec3.hpp>

namespace engine {

/// An orthonormal frame on a course: where a runner is and which way it faces.
/// `right` is always horizontal; `up` leans with the slope (it is world up only
/// on level ground).
struct SplineFrame {
    glm::vec3 position{0.0f};
    glm::vec3 forward{0.0f, 0.0f, 1.0f};
    glm::vec3 right{1.0f, 0.0f, 0.0f};
    glm::vec3 up{0.0f, 1.0f, 0.0f};
};

}  // namespace engine
