#include "race/CourseLine.h"

#include <algorithm>
#include <cmath>

#include "platform/core/JsonText.h"
#include "platform/core/Object.h"
#include "platform/spline/SplineCourse.h"
#include "race/CourseBuilder.h"

namespace race {

namespace {

/// Newton steps that find where a point stands square to the line; each
/// gains several digits, and the line's curvature is gentle at these scales.
constexpr int kSquareSteps = 12;

}  // namespace

std::optional<CourseLine> CourseLine::of(const engine::Object& course, std::string& error) {
    const auto* builder = course.getComponent<CourseBuilder>();
    const auto* spline = course.getComponent<engine::SplineCourse>();
    std::vector<glm::vec3> local;
    if (builder != nullptr && !builder->sections.empty()) {
        local = builder->linePoints();
    } else if (spline != nullptr) {
        local = spline->points;
    }
    // The same points, taken to world space the same way, as the course's
    // SplineCourse builds its spline from: the same line to the last bit.
    const glm::mat4 toWorld = course.localToWorld();
    std::vector<glm::vec3> world;
    world.reserve(local.size());
    for (const glm::vec3& p : local) world.push_back(glm::vec3(toWorld * glm::vec4(p, 1.0f)));
    std::string why;
    auto path = engine::SplinePath::create(std::move(world), &why);
    if (!path) {
        error = "the course " + engine::quotedPreview(course.name()) + " has no line to place along (" + why + ")";
        return std::nullopt;
    }
    const bool built = builder != nullptr && !builder->sections.empty();
    CourseLine line(std::move(*path), built ? builder->runnerHeight : 0.0f);
    if (built) {
        line.builder_ = builder;
        const glm::vec3 below{0.0f, -builder->runnerHeight, 0.0f};
        for (const CourseBuilder::Station& start : builder->sectionStarts()) {
            const glm::vec3 at = glm::vec3(toWorld * glm::vec4(start.position + below, 1.0f));
            line.starts_.push_back(line.starts_.empty() ? 0.0 : line.path_.nearest(at) * line.length());
        }
    }
    return line;
}

std::optional<CourseLine> CourseLine::among(const std::vector<engine::Object*>& roots, std::string& error) {
    for (const engine::Object* root : roots)
        if (root->name() == kCourseObject) return of(*root, error);
    error = std::string("no root object \"") + kCourseObject + "\" holds a course to place along";
    return std::nullopt;
}

double CourseLine::sectionLength(std::size_t index) const noexcept {
    const double end = index + 1 < starts_.size() ? starts_[index + 1] : length();
    return end - starts_.at(index);
}

std::optional<std::size_t> CourseLine::section(std::string_view name, std::string& error) const {
    if (builder_ == nullptr) {
        error = "the course has no sections to name";
        return std::nullopt;
    }
    return builder_->sectionNamed(name, error);
}

std::size_t CourseLine::sectionAt(double metres) const noexcept {
    const auto after = std::upper_bound(starts_.begin(), starts_.end(), metres);
    return after == starts_.begin() ? 0 : static_cast<std::size_t>(after - starts_.begin()) - 1;
}

std::string CourseLine::sectionName(std::size_t index) const {
    if (builder_ != nullptr && !builder_->sections.at(index).name.empty()) return builder_->sections[index].name;
    return std::to_string(index + 1);
}

float CourseLine::trackWidth() const noexcept { return builder_ != nullptr ? builder_->width : 0.0f; }

glm::vec3 CourseLine::headingAt(double metres) const noexcept {
    // The horizontal way along; on a ladder's vertical face, the one that
    // keeps the climber facing it (the frame's right turned back a quarter).
    const engine::SplineFrame frame = path_.frame(position(metres));
    return glm::normalize(glm::cross(frame.right, glm::vec3(0.0f, 1.0f, 0.0f)));
}

CourseLine::Pose CourseLine::pose(double metres, float lane, float height) const noexcept {
    const double t = position(metres);
    const engine::SplineFrame frame = path_.frame(t);
    Pose out;
    out.position = path_.position(t) + frame.right * lane + glm::vec3(0.0f, trackAbove_ + height, 0.0f);
    out.turn = engine::lookRotation(headingAt(metres));
    return out;
}

CourseLine::Place CourseLine::placeOf(glm::vec3 world) const noexcept {
    // From the nearest point, step along the line until the point stands
    // square to its heading: the foot that pose() stands a place on.
    double metres = path_.nearest(world) * length();
    for (int i = 0; i < kSquareSteps; ++i) {
        const glm::vec3 along = headingAt(metres);
        const glm::vec3 off = world - path_.position(position(metres));
        metres = std::clamp(metres + static_cast<double>(glm::dot(off, along)), 0.0, length());
    }
    const engine::SplineFrame frame = path_.frame(position(metres));
    const glm::vec3 off = world - path_.position(position(metres));
    return {metres, glm::dot(off, frame.right), off.y - trackAbove_};
}

}  // namespace race
