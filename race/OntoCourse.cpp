/*
 * Rewrites a level's JSON so that objects, respawn entries and events are given by their place on
 * the course, and compares two loaded scenes to tell whether things stayed in place. The rewrite
 * reads poses from the loaded roots and edits the JSON entry of the same index, so both must come
 * from the same level in the same order. The comparison changes nothing and returns the first
 * difference it meets.
 */
#include "race/OntoCourse.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/core/Object.h"
#include "platform/spline/SplineCourse.h"
#include "race/CourseLine.h"
#include "race/CoursePlace.h"
#include "race/gamemanager.h"

namespace race {

namespace {

using engine::Json;

/// How far beside the track (past its half width) and above it an object
/// still stands on the course: kerbs, posts at the edge, a gate's frame.
constexpr float kBesideTrack = 2.0f;
constexpr float kAboveTrack = 12.0f;
/// What the rewrite may move anything by, in metres (and a point a metre
/// off by a rotation).
constexpr float kMostMoved = 1e-4f;

/// A number as the rewrite writes it: to 1e-5, whole numbers without a fraction.
Json written(double value) {
    // 12.3456789 becomes 12.34568, and 2.999999 becomes 3, which is then written as an integer.
    const double rounded = std::round(value * 1e5) / 1e5;
    // The size limit keeps the value well inside what llround can return. Going through an integer
    // also turns a negative zero into a plain 0.
    if (rounded == std::round(rounded) && std::fabs(rounded) < 1e9) return static_cast<long long>(std::llround(rounded));
    return rounded;
}

// A section whose name is just its number in the list is written as a number, so the third section
// named "3" gives 3. Any other name is written as text.
Json sectionJson(const CourseLine& line, std::size_t index) {
    const std::string name = line.sectionName(index);
    return name == std::to_string(index + 1) ? Json(static_cast<long long>(index + 1)) : Json(name);
}

/// The rounded place of a world point: its section, metres into it, lane and height.
struct Written {
    // Counted from 0, unlike the numbers in the file, which start at 1.
    std::size_t section = 0;
    double metres = 0.0;  ///< into the section
    double lane = 0.0;
    double height = 0.0;
};

// Rounding happens here, before the pose is worked out, so that the check in placeObject judges
// the values the file will hold and not the exact ones.
Written writtenPlace(const CourseLine& line, const CourseLine::Place& place) {
    Written w;
    w.section = line.sectionAt(place.metres);
    w.metres = written(place.metres - line.sectionStart(w.section)).get<double>();
    w.lane = written(place.lane).get<double>();
    w.height = written(place.height).get<double>();
    return w;
}

// Lane and height are narrowed to float because OnCourse holds them so; the pose then matches what
// binding works out from the same numbers.
CourseLine::Pose poseOf(const CourseLine& line, const Written& w) {
    return line.pose(line.sectionStart(w.section) + w.metres, static_cast<float>(w.lane), static_cast<float>(w.height));
}

// Lets placeObject leave alone an entry that is already placed along the course, so running the
// rewrite again does not add a second component.
bool hasOnCourse(const Json& entry) {
    const auto components = entry.find("components");
    if (components == entry.end() || !components->is_array()) return false;
    return std::any_of(components->begin(), components->end(),
                       [](const Json& c) { return c.is_object() && c.value("type", "") == "OnCourse"; });
}

/// The rotation a placed object writes: its world rotation in the course's
/// turned frame, in degrees from -180 to 180.
Json rotationIn(const glm::quat& turn, const glm::quat& world) {
    // OnCourse sets the world rotation to the course's turn times the object's own, so the own
    // part is the inverse turn times the world rotation. An object that faces along the course
    // gives zeros.
    glm::vec3 degrees = engine::quatToEuler(glm::inverse(turn) * world);
    Json out = Json::array();
    for (int i = 0; i < 3; ++i) {
        float d = degrees[i];
        // Brings angles past a half turn down into range: 270 becomes -90.
        if (d > 180.0f) d -= 360.0f;
        out.push_back(written(d));
    }
    return out;
}

// Replaces one entry's "position" with an OnCourse component. Each refusal returns before the
// first edit, so an entry that is turned down keeps its world coordinates untouched.
bool placeObject(const CourseLine& line, Json& entry, const engine::Object& object) {
    const auto position = entry.find("position");
    if (position == entry.end() || hasOnCourse(entry)) return false;
    const glm::vec3 world = object.position();
    const CourseLine::Place place = line.placeOf(world);
    // Places exactly at either end of the course are turned down too. On a track 8 wide, the lane
    // may reach 6 to either side.
    const bool onTrack = place.metres > 0.0 && place.metres < line.length() &&
                         std::fabs(place.lane) <= line.trackWidth() * 0.5f + kBesideTrack && place.height >= -kBesideTrack &&
                         place.height <= kAboveTrack;
    if (!onTrack) return false;
    const Written w = writtenPlace(line, place);
    const CourseLine::Pose pose = poseOf(line, w);
    // A place that cannot give the pose back (a point the line bends away
    // under) stays in world coordinates.
    if (glm::length(pose.position - world) > kMostMoved) return false;

    Json onCourse = {{"type", "OnCourse"}, {"section", sectionJson(line, w.section)}, {"metres", written(w.metres)}};
    // Lane and height are 0 in OnCourse unless the file sets them, so zeros are left out.
    if (w.lane != 0.0) onCourse["lane"] = written(w.lane);
    if (w.height != 0.0) onCourse["height"] = written(w.height);
    entry.erase("position");
    const Json rotation = rotationIn(pose.turn, object.rotation());
    const bool turned = std::any_of(rotation.begin(), rotation.end(), [](const Json& d) { return d.get<double>() != 0.0; });
    // A rotation already in the entry must be replaced even by zeros: it was given in the world's
    // frame, and OnCourse would add the course's turn on top of it.
    if (turned || entry.contains("rotation")) entry["rotation"] = rotation;
    if (!entry.contains("components")) entry["components"] = Json::array();
    entry["components"].push_back(std::move(onCourse));
    return true;
}

/// Where a level keeps a list: in its kit prefab instance's "with", or on
/// the component itself.
Json* listOf(Json& objects, const char* prefab, const char* type, const char* key) {
    // The first entry that holds the list wins, and within an entry a matching prefab's "with"
    // comes before its components. The result points into the document, so edits through it change
    // the level, and it goes stale once the list is erased.
    for (Json& entry : objects) {
        if (!entry.is_object()) continue;
        if (entry.value("prefab", "") == prefab) {
            auto with = entry.find("with");
            if (with != entry.end() && with->is_object() && with->contains(key)) return &(*with)[key];
        }
        auto components = entry.find("components");
        if (components == entry.end() || !components->is_array()) continue;
        for (Json& c : *components)
            if (c.is_object() && c.value("type", "") == type && c.contains(key)) return &c[key];
    }
    return nullptr;
}

// Entry k belongs to obstacle k + 1 and holds a fraction of the course's length. On a 400 m course
// with the obstacle at 130 m, 0.3 means 120 m and becomes 10 metres before that obstacle.
int placeRespawns(const CourseLine& line, Json& table, const std::vector<engine::Object*>& roots) {
    int placed = 0;
    for (std::size_t k = 0; k < table.size(); ++k) {
        // Entries that are not plain numbers, such as those already rewritten, stay as they are.
        if (!table[k].is_number()) continue;
        const int number = static_cast<int>(k) + 1;
        const engine::Object* obstacle = obstacleNamed(roots, number);
        if (obstacle == nullptr) continue;
        const double before = line.placeOf(obstacle->position()).metres - table[k].get<double>() * line.length();
        // A respawn point less than a centimetre before its obstacle, level with it or past it
        // keeps its fraction.
        if (!(before > 0.01)) continue;
        table[k] = {{"before", number}, {"metres", written(before)}};
        ++placed;
    }
    return placed;
}

// Moves each event that has a three-number "near" point into the section it falls in; the others
// stay in the course's own list in their order. The section list must have one entry for each
// section of the line, since the line's index is used on it directly.
int placeEvents(const CourseLine& line, Json& events, Json& sections) {
    int placed = 0;
    Json kept = Json::array();
    for (Json& e : events) {
        const auto near = e.is_object() ? e.find("near") : e.end();
        if (near == e.end() || !near->is_array() || near->size() != 3) {
            kept.push_back(std::move(e));
            continue;
        }
        const glm::vec3 point{(*near)[0].get<float>(), (*near)[1].get<float>(), (*near)[2].get<float>()};
        const double metres = line.metresNearest(point);
        const std::size_t index = line.sectionAt(metres);
        // Metres count from the section's start: a point at 134.5 m in a section that starts at
        // 120 m is written as 14.5.
        Json event = {{"metres", written(metres - line.sectionStart(index))}, {"call", e["call"]}};
        if (e.contains("object")) event["object"] = e["object"];
        Json& section = sections[index];
        if (!section.contains("events")) section["events"] = Json::array();
        section["events"].push_back(std::move(event));
        ++placed;
    }
    // The old list has had elements moved out of it, so it is replaced whole by the kept ones.
    events = std::move(kept);
    return placed;
}

}  // namespace

// Edits the document in place. Each error returns before the first edit, so a failed call leaves
// the document as it was.
std::optional<std::string> rewriteOntoCourse(Json& document, const std::vector<engine::Object*>& roots,
                                             OntoCourseCounts& counts) {
    if (!document.is_object() || !document.contains("objects") || !document["objects"].is_array())
        return "not a scene file ({\"objects\": [...]})";
    Json& objects = document["objects"];
    // Entry i and root i are taken to be the same object from here on, which needs equal counts.
    if (objects.size() != roots.size()) return "the file's entries and the loaded roots differ";
    std::string error;
    const auto line = CourseLine::among(roots, error);
    if (!line) return error;
    if (line->sectionCount() == 0) return "the course is not built from sections, so nothing can be placed in them";

    for (std::size_t i = 0; i < objects.size(); ++i) {
        // The course object keeps its world position, because the other places are measured along
        // it.
        if (roots[i]->name() == kCourseObject || !objects[i].is_object()) continue;
        if (placeObject(*line, objects[i], *roots[i])) ++counts.objects;
    }
    // The roots are not moved by the rewrite, so obstacles are still measured where they were
    // loaded, even though their entries may have changed above.
    if (Json* table = listOf(objects, "race_session", "gamemanager", "respawnPos"); table && table->is_array())
        counts.respawns += placeRespawns(*line, *table, roots);
    Json* events = listOf(objects, "race_course", "SplineCourse", "events");
    Json* sections = listOf(objects, "race_course", "CourseBuilder", "sections");
    // Events are moved only when the file lists as many sections as the built course has;
    // otherwise an index from the line could pick the wrong section or none.
    if (events && sections && events->is_array() && sections->is_array() && sections->size() == line->sectionCount()) {
        counts.events += placeEvents(*line, *events, *sections);
        // A kit course's "with" keeps no empty list of more events.
        auto course = std::find_if(objects.begin(), objects.end(),
                                   [](const Json& e) { return e.is_object() && e.value("prefab", "") == "race_course"; });
        // Comparing addresses makes sure the emptied list is the one in this instance's "with" and
        // not one on a component. The erase leaves the events pointer dangling, so it must not be
        // used after this.
        if (events->empty() && course != objects.end() && &(*course)["with"]["events"] == events)
            (*course)["with"].erase("events");
    }
    return std::nullopt;
}

namespace {

/// The course positions of a course's events, as its spline resolves them when it is built.
std::vector<std::pair<double, std::vector<std::string>>> eventPlaces(const engine::Object& course) {
    std::vector<std::pair<double, std::vector<std::string>>> out;
    const auto* spline = course.getComponent<engine::SplineCourse>();
    if (spline == nullptr) return out;
    std::vector<glm::vec3> world;
    const glm::mat4 toWorld = course.localToWorld();
    // The spline's points are local to the course object, so they are brought into world space
    // before anything is measured on the path.
    for (const glm::vec3& p : spline->points) world.push_back(glm::vec3(toWorld * glm::vec4(p, 1.0f)));
    const auto path = engine::SplinePath::create(world);
    if (!path) return out;
    for (const engine::CourseEvent& e : spline->events) {
        // Later forms win: "near" replaces the plain position, and "metres" replaces both. On a
        // 400 m path, 100 metres gives 0.25 and 500 is held at 1.
        double at = e.position;
        if (e.near) at = path->nearest(*e.near);
        if (e.metres) at = std::min(1.0, *e.metres / path->length());
        out.emplace_back(at, e.operations);
    }
    // The rewrite regroups events by section, so their order in a list may differ before and
    // after. Sorting by position lets the two lists be compared index by index, and the stable
    // sort keeps events at one position in list order.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
}

// Compares one pair of objects and then their children, stopping at the first difference. Names
// and child counts are checked first, so that the children can be paired by index.
std::optional<std::string> samePlace(const engine::Object& a, const engine::Object& b, float metres) {
    const std::string at = "object \"" + a.path() + "\"";
    if (a.name() != b.name() || a.childCount() != b.childCount())
        return at + " is not the same object after (\"" + b.path() + "\")";
    if (glm::length(a.position() - b.position()) > metres) return at + " moved";
    // Two axes are enough to fix a rotation. Comparing where they point, one metre out, lets the
    // same limit in metres serve for turning, and a quaternion and its negative count as equal.
    for (const glm::vec3 axis : {glm::vec3(1, 0, 0), glm::vec3(0, 0, 1)})
        if (glm::length(a.rotation() * axis - b.rotation() * axis) > metres) return at + " turned";
    // Respawn positions are fractions of the course, so the tolerance of 1e-6 is 0.4 mm on a 400 m
    // course.
    if (const auto* sa = a.getComponent<gamemanager>()) {
        const auto* sb = b.getComponent<gamemanager>();
        if (sb == nullptr || sa->respawnPos.size() != sb->respawnPos.size()) return at + ": another respawn table";
        for (std::size_t k = 0; k < sa->respawnPos.size(); ++k)
            if (std::fabs(sa->respawnPos[k] - sb->respawnPos[k]) > 1e-6)
                return at + ": respawnPos[" + std::to_string(k) + "] moved";
    }
    // Events must match in their operations as well as in their positions, so two that swapped
    // places are noticed.
    if (a.name() == kCourseObject) {
        const auto ea = eventPlaces(a);
        const auto eb = eventPlaces(b);
        if (ea.size() != eb.size()) return at + ": another number of course events";
        for (std::size_t k = 0; k < ea.size(); ++k)
            if (std::fabs(ea[k].first - eb[k].first) > 1e-6 || ea[k].second != eb[k].second)
                return at + ": course event " + std::to_string(k + 1) + " moved";
    }
    for (std::size_t i = 0; i < a.childCount(); ++i)
        if (auto error = samePlace(*a.child(i), *b.child(i), metres)) return error;
    return std::nullopt;
}

}  // namespace

// Roots are paired by index, so both scenes must list them in the same order.
std::optional<std::string> samePlaces(const std::vector<engine::Object*>& before,
                                      const std::vector<engine::Object*>& after, float metres) {
    if (before.size() != after.size()) return "another number of root objects";
    for (std::size_t i = 0; i < before.size(); ++i)
        if (auto error = samePlace(*before[i], *after[i], metres)) return error;
    return std::nullopt;
}

}  // namespace race
