/*
 * Resolves a placement given in course terms into a position and rotation once the scene's roots
 * exist, and converts section names to and from JSON. Binding finds the course among the roots,
 * turns section and metres into a distance along it, and sets the object from the pose there. The
 * placement fields themselves stay as they were read.
 */
#include "race/OnCourse.h"

#include <cmath>
#include <utility>

#include "platform/core/JsonText.h"
#include "platform/core/Object.h"
#include "race/CoursePlace.h"

namespace race {

namespace {

/// How far beside the course line and above its track a place may lie: far
/// past any kerb or stand, and short of what a float can hold.
constexpr float kMostOffCourse = 1000.0f;

}  // namespace

// All checks come before the object is touched, so a failed bind leaves it where it was.
std::optional<engine::FieldError> OnCourse::bindScene(const std::vector<engine::Object*>& roots) {
    if (object().localPosition() != glm::vec3(0.0f))
        return engine::FieldError{"position", "an object placed along the course stands where its section, metres, lane and "
                                            "height say: leave out its \"position\""};
    // The comparison is negated so that a NaN is refused along with values out of range.
    for (const auto& [field, value] : {std::pair{"lane", lane}, std::pair{"height", height}})
        if (!(std::fabs(value) <= kMostOffCourse))
            return engine::FieldError{field, std::string("\"") + field + "\" must be -1,000 to 1,000 metres, got " +
                                                 metresText(value)};
    std::string error;
    const auto line = CourseLine::among(roots, error);
    if (!line) return engine::FieldError{"metres", error};
    CoursePlace place;
    place.section = section;
    place.metres = metres;
    const auto at = place.metresOn(*line, error);
    // The start of the message decides which field is blamed, so this depends on the wording
    // metresOn uses for an unknown section.
    if (!at) return engine::FieldError{error.starts_with("no section") ? "section" : "metres", error};
    const CourseLine::Pose pose = line->pose(*at, lane, height);
    // The object's own rotation is applied first and the course's turn after it; it must be read
    // before setRotation replaces it.
    const glm::quat turned = pose.turn * object().localRotation();
    object().setPosition(pose.position);
    object().setRotation(turned);
    return std::nullopt;
}

}  // namespace race

std::optional<std::string> race::readSectionName(const engine::Json& j, SectionName& out) {
    out = {};
    if (j.is_null() || (j.is_string() && j.get<std::string>().empty())) return std::nullopt;
    if (j.is_string()) {
        out.text = j.get<std::string>();
        return std::nullopt;
    }
    // The number is kept as text with a flag: 3 becomes "3" with number set, while 0 and 2.5 fall
    // through to the error.
    if (j.is_number_integer() && j.get<long long>() >= 1 && j.get<long long>() <= 100000) {
        out.text = std::to_string(j.get<long long>());
        out.number = true;
        return std::nullopt;
    }
    return engine::detail::expected("a section's name, or its number from 1", j);
}

engine::Json engine::FieldCodec<race::SectionName>::write(const race::SectionName& name) {
    if (name.empty()) return nullptr;
    // The flag must be set only beside a text of digits, since stoll throws on anything else.
    if (name.number) return std::stoll(name.text);
    return name.text;
}
