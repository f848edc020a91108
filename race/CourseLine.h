#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/spline/SplinePath.h"

namespace engine {
class Object;
}

namespace race {

class CourseBuilder;

/// The name of the scene root that holds a race level's course.
inline constexpr const char* kCourseObject = "Course";

/// A course as what is placed along it reads it, at load time: the line the
/// runners follow, in world space, measured in metres of its arc length from
/// the start (what `race show --points` prints, and what a course position
/// 0..1 is a share of), with the sections it is built from.
///
/// A place on the course is metres along it, a lane (metres to the right of
/// the line, as a runner's sideways offset) and a height above the track.
/// Its pose stands on the line's point at those metres, turned with the
/// course's heading there (its yaw only: what stands on a ramp stays upright).
class CourseLine {
public:
    /// The line of a course object: the line its CourseBuilder's sections make
    /// (whether or not they were laid yet), or its SplineCourse's points.
    [[nodiscard]] static std::optional<CourseLine> of(const engine::Object& course, std::string& error);
    /// The course root among `roots` (kCourseObject) and its line.
    [[nodiscard]] static std::optional<CourseLine> among(const std::vector<engine::Object*>& roots, std::string& error);

    [[nodiscard]] double length() const noexcept { return path_.length(); }
    [[nodiscard]] std::size_t sectionCount() const noexcept { return starts_.size(); }
    /// Metres from the start to where section `index` (from 0) begins, and its length on the line.
    [[nodiscard]] double sectionStart(std::size_t index) const noexcept { return starts_.at(index); }
    [[nodiscard]] double sectionLength(std::size_t index) const noexcept;
    /// The section a placement names (its name, or its number from 1), or nothing with the reason.
    [[nodiscard]] std::optional<std::size_t> section(std::string_view name, std::string& error) const;
    /// The section that holds `metres` (the later one where two meet).
    [[nodiscard]] std::size_t sectionAt(double metres) const noexcept;
    /// The name placements give section `index`: its own, or its number from 1.
    [[nodiscard]] std::string sectionName(std::size_t index) const;

    /// Metres from the start of the line's point nearest to `world` (as a
    /// course event "near" a point takes it).
    [[nodiscard]] double metresNearest(glm::vec3 world) const noexcept { return path_.nearest(world) * length(); }
    /// The course position 0..1 at `metres` from the start.
    [[nodiscard]] double position(double metres) const noexcept { return metres / length(); }

    struct Pose {
        glm::vec3 position{0.0f};
        glm::quat turn{1.0f, 0.0f, 0.0f, 0.0f};  ///< the course's heading there
    };
    /// The world pose of a place on the course.
    [[nodiscard]] Pose pose(double metres, float lane, float height) const noexcept;

    /// A world point as a place on the course: the metres where the point
    /// stands square to the line (seen from above), its lane and height.
    struct Place {
        double metres = 0.0;
        float lane = 0.0f;
        float height = 0.0f;
    };
    [[nodiscard]] Place placeOf(glm::vec3 world) const noexcept;
    /// The track's width, where sections build it (0 for a course of points).
    [[nodiscard]] float trackWidth() const noexcept;

private:
    CourseLine(engine::SplinePath path, float trackAbove) : path_(std::move(path)), trackAbove_(trackAbove) {}
    [[nodiscard]] glm::vec3 headingAt(double metres) const noexcept;

    engine::SplinePath path_;
    float trackAbove_ = 0.0f;                ///< how far the track runs above the line
    const CourseBuilder* builder_ = nullptr;  ///< names the sections, when there are some
    std::vector<double> starts_;              ///< metres where each section starts
};

}  // namespace race
