#pragma once

#include <optional>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/spline/SplineCourse.h"

namespace race {

/// Puts its object (the push arena with its finish, stands and camera marks)
/// at the end of a course when the scene starts, `lift` above the course's
/// last point. The object keeps its own rotation: the finish behaviours push
/// along world +Z, so the arena's axis stays +Z and a course built from
/// sections must end heading +Z.
class CourseEnd final : public engine::Component {
public:
    engine::Ref<engine::SplineCourse> course;
    float lift = 0.0f;

    void onCreate() override;
    [[nodiscard]] std::optional<engine::FieldError> validate() const override;
};

}  // namespace race
