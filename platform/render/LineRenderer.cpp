/*
 * Gives bounds-checked access to a line's points and converts them to world space for drawing.
 */
#include "platform/render/LineRenderer.h"

#include <cmath>

#include "platform/core/Object.h"

namespace engine {

bool LineRenderer::setPosition(std::size_t index, glm::vec3 point) noexcept {
    if (index >= points.size()) return false;
    points[index] = point;
    return true;
}

glm::vec3 LineRenderer::position(std::size_t index) const noexcept {
    return index < points.size() ? points[index] : glm::vec3(0.0f);
}

std::vector<glm::vec3> LineRenderer::worldPoints() const {
    if (useWorldSpace) return points;
    const glm::mat4 toWorld = object().localToWorld();
    std::vector<glm::vec3> world;
    world.reserve(points.size());
    // The w of 1 makes the object's translation count: for an unrotated, unscaled object at (5, 0,
    // 0), the point (1, 0, 0) becomes (6, 0, 0).
    for (const glm::vec3& p : points) world.emplace_back(toWorld * glm::vec4(p, 1.0f));
    return world;
}

std::optional<FieldError> LineRenderer::validate() const {
    // Negated so that NaN is refused too; a width of 0 passes.
    if (!(width >= 0.0f)) return FieldError{"width", "must not be negative"};
    return std::nullopt;
}

}  // namespace engine
