#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"
#include "platform/spline/SplinePath.h"

namespace engine {

/// A place on a course where passing runners are told something: each named
/// operation is called on the runner's behaviours (those that have it), with
/// `object` as the argument when one is given. One event may name several
/// operations, so that runners of different kinds each find theirs.
struct CourseEvent {
    double position = 0.0;                ///< course position, 0..1
    /// Instead of a position, a point near the course (world space): the event
    /// sits at the course position closest to it, found when the course is built.
    std::optional<glm::vec3> near;
    std::vector<std::string> operations;  ///< e.g. {"CrawlEnter", "CrawlMethodStart"}
    Ref<Object> object;                   ///< optional transform argument
    /// Or metres along the course from its start (its arc length, as the
    /// course's length measures it): the position is worked out when the
    /// course is built, so a longer course moves the event with it.
    std::optional<double> metres;
};

template <>
struct FieldCodec<CourseEvent> {
    static std::optional<std::string> read(CourseEvent& out, const Json& j, LoadContext& ctx);
    static Json write(const CourseEvent& e);
};

/// A course: a spline through control points (in this object's frame), with
/// positions 0..1 by arc length, and the events along it.
class SplineCourse final : public Component {
public:
    std::vector<glm::vec3> points;
    std::vector<CourseEvent> events;  ///< kept sorted by position once created

    void onCreate() override;
    [[nodiscard]] std::optional<FieldError> validate() const override;

    /// The spline in world space (built at creation; nullptr if the points were refused).
    [[nodiscard]] const SplinePath* path() const noexcept { return path_ ? &*path_ : nullptr; }
    [[nodiscard]] double length() const noexcept { return path_ ? path_->length() : 0.0; }
    /// Rebuilds the spline after the points or the object were changed by code.
    void rebuild();

private:
    std::optional<SplinePath> path_;
};

}  // namespace engine
