/*
 * Turns a place as a level writes it into metres along a course line, and converts it from and to
 * JSON. readCoursePlace() checks the JSON alone, with no course to measure against; metresOn()
 * checks the distance against a CourseLine. For a place with `before`, the caller passes in how
 * far along the obstacle stands; obstacleNamed() finds the object for a number. An empty optional
 * means failure from metresOn() but success from readCoursePlace(), which returns its error text.
 */
#include "race/CoursePlace.h"

#include <cmath>
#include <cstdio>
#include <functional>

#include "platform/core/JsonText.h"
#include "platform/core/Object.h"

namespace race {

namespace {

/// What a knock-back obstacle's colliders are tagged.
constexpr const char* kObstacleTag = "enemy";

/// Float rounding of the line's measures: a place this close past an end is at it.
constexpr double kSlack = 1e-3;

}  // namespace

std::string metresText(double metres) {
    // Centimetres at most, and no trailing zeros: 40, 12.5, 232.33.
    char text[64];
    // A finite value gets exactly two decimals here, so the trimming below stops at the point at
    // the latest: 40.00 becomes "40." and then "40", and the zeros of 100 stay.
    std::snprintf(text, sizeof text, "%.2f", metres);
    std::string out = text;
    while (out.back() == '0') out.pop_back();
    if (out.back() == '.') out.pop_back();
    // A tiny negative such as -0.001 prints as "-0.00" and is trimmed to "-0".
    return out == "-0" ? "0" : out;
}

namespace {

}  // namespace

std::optional<double> CoursePlace::metresOn(const CourseLine& line, std::string& error,
                                            std::optional<double> obstacle) const {
    if (!std::isfinite(metres) || metres < 0.0) {
        error = "\"metres\" must be 0 or more, got " + metresText(metres);
        return std::nullopt;
    }
    double at = metres;
    if (before) {
        // With the obstacle at 30, 8 metres before it is 22. Without an obstacle distance the
        // count starts from 0, so the result is never above 0 and the place is refused.
        at = obstacle.value_or(0.0) - metres;
        if (at <= 0.0) {
            error = metresText(metres) + " metres before obstacle " + std::to_string(*before) +
                    " lies before the course's start: the obstacle stands " + metresText(obstacle.value_or(0.0)) +
                    " metres from it";
            return std::nullopt;
        }
        return at;
    }
    if (!section.empty()) {
        const auto index = line.section(section.text, error);
        if (!index) return std::nullopt;
        const double length = line.sectionLength(*index);
        // Measured against the section's own length, so a place cannot run on into the next
        // section by more than kSlack.
        if (metres > length + kSlack) {
            error = "\"metres\" must be 0 to " + metresText(length) + " (the length of section " +
                    line.sectionName(*index) + " on the course line), got " + metresText(metres);
            return std::nullopt;
        }
        at = line.sectionStart(*index) + metres;
    }
    if (at > line.length() + kSlack) {
        error = "\"metres\" must be 0 to " + metresText(line.length()) + " (the course's length), got " +
                metresText(metres);
        return std::nullopt;
    }
    // The slack lets `at` pass the end by up to a millimetre; this brings it back onto the line.
    return std::min(at, line.length());
}

std::optional<std::string> readCoursePlace(const engine::Json& j, bool allowBefore, CoursePlace& out) {
    const char* shape = allowBefore ? "{\"metres\": M} with \"section\" or \"before\" (an obstacle number)"
                                    : "{\"metres\": M} with an optional \"section\"";
    if (!j.is_object()) return engine::detail::expected(shape, j);
    for (const auto& [key, value] : j.items())
        if (key != "metres" && key != "section" && !(allowBefore && key == "before"))
            return "unknown key " + engine::quotedPreview(key) + " of a place on the course " + shape;
    const auto metres = j.find("metres");
    // The negated comparison makes NaN fail as well.
    if (metres == j.end() || !metres->is_number() || !(metres->get<double>() >= 0.0))
        return "a place on the course needs \"metres\", 0 or more";
    // `out` is filled as the keys are read, so after a later error it is left partly written.
    out.metres = metres->get<double>();
    if (const auto section = j.find("section"); section != j.end()) {
        if (auto error = readSectionName(*section, out.section)) return "\"section\": " + *error;
    }
    if (const auto before = j.find("before"); before != j.end()) {
        if (!before->is_number_integer() || before->get<long long>() < 1 || before->get<long long>() > 1000)
            return "\"before\" names an obstacle by its number (1 or more), got " + engine::jsonPreview(*before);
        if (!out.section.empty()) return "a place counts from a \"section\" or back from an obstacle (\"before\"), not both";
        out.before = static_cast<int>(before->get<long long>());
    }
    return std::nullopt;
}

engine::Json writeCoursePlace(const CoursePlace& place) {
    engine::Json j = engine::Json::object();
    if (place.before) j["before"] = *place.before;
    if (!place.section.empty()) j["section"] = engine::FieldCodec<SectionName>::write(place.section);
    j["metres"] = place.metres;
    return j;
}

const engine::Object* obstacleNamed(const std::vector<engine::Object*>& roots, int number) {
    const std::string name = std::to_string(number);
    // A std::function, because the lambda has to call itself. Each object is tested before its
    // children, depth first, and the search stops at the first match.
    std::function<const engine::Object*(const engine::Object&)> find = [&](const engine::Object& at) -> const engine::Object* {
        if (at.name() == name && at.tag() == kObstacleTag) return &at;
        for (const engine::Object* child : at.children())
            if (const engine::Object* found = find(*child)) return found;
        return nullptr;
    };
    for (const engine::Object* root : roots)
        if (const engine::Object* found = find(*root)) return found;
    return nullptr;
}

}  // namespace race
