#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include <glm/glm.hpp>

#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Ref.h"
#include "platform/render/LineRenderer.h"
#include "race/ObstacleMotion.h"

namespace obstacles {

/// A sweeper that slides between two markers and draws a beam from `rayPos`
/// to the first collider along one of its own axes. It only moves and draws:
/// runners are knocked back by their own obstacle handling.
class laser final : public engine::Component, public race::MovingObstacle {
public:
    /// Which of the object's axes the beam follows.
    enum class Directions : std::int32_t { Up = 0, Forward = 1, Down = 2, Right = 3, Left = 4 };

    engine::Ref<engine::Object> rayPos;    ///< origin of the beam
    engine::Ref<engine::Object> startPos;  ///< one end of the sweep
    engine::Ref<engine::Object> LastPos;   ///< the other end of the sweep
    engine::Ref<engine::LineRenderer> line;
    bool change = false;  ///< false: heading for LastPos; true: heading for startPos
    float speed = 5.0f;
    glm::vec3 dir{0.0f};  ///< beam direction in world space, fixed before the first frame
    Directions directions = Directions::Up;

    void onStart() override;
    void onFrame() override;
    [[nodiscard]] std::optional<engine::FieldError> validate() const override;
    /// Between the two markers and back at `speed`.
    [[nodiscard]] race::ObstacleMotion motion() const override;

    /// The world-space axis of `object` that `direction` names; zero for a
    /// value outside the enumeration.
    [[nodiscard]] static glm::vec3 axisOf(const engine::Object& object, Directions direction);

private:
    void sweepStep();
    void beamStep();
    [[nodiscard]] glm::vec3 toLinePoint(glm::vec3 worldPoint) const;
};

}  // namespace obstacles

template <>
struct engine::EnumNames<obstacles::laser::Directions> {
    using D = obstacles::laser::Directions;
    static constexpr std::array<std::pair<const char*, D>, 5> entries{{
        {"Up", D::Up},
        {"Forward", D::Forward},
        {"Down", D::Down},
        {"Right", D::Right},
        {"Left", D::Left},
    }};
};
