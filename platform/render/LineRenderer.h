#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/Component.h"

namespace engine {

/// Draws a line through its points (a laser beam): a strip of `width`, in
/// `color`, with points in world space or, when useWorldSpace is false, in
/// the object's own space.
class LineRenderer final : public Component {
public:
    std::vector<glm::vec3> points;
    float width = 0.1f;
    glm::vec4 color{1.0f};
    bool useWorldSpace = true;

    [[nodiscard]] std::size_t positionCount() const noexcept { return points.size(); }
    /// Resizes the point list; new points are at the origin.
    void setPositionCount(std::size_t count) { points.resize(count); }
    /// Moves one point; false (nothing changes) when there is no such point.
    bool setPosition(std::size_t index, glm::vec3 point) noexcept;
    /// A point, or the origin when there is no such point.
    [[nodiscard]] glm::vec3 position(std::size_t index) const noexcept;
    /// The points in world space, as drawn.
    [[nodiscard]] std::vector<glm::vec3> worldPoints() const;

    [[nodiscard]] std::optional<FieldError> validate() const override;
};

}  // namespace engine
