/*
 * Converts course events to and from JSON, and turns a course's control points into a world-space
 * path with its events in order along it. The codec checks and stores an event, but one given by a
 * point gets its position later, in rebuild(), which needs the path first.
 */
#include "platform/spline/SplineCourse.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"

namespace engine {

std::optional<std::string> FieldCodec<CourseEvent>::read(CourseEvent& out, const Json& j,
                                                         LoadContext& ctx) {
    if (!j.is_object()) return detail::expected("{\"at\": 0..1, \"call\": [operations]}", j);
    for (const auto& [key, value] : j.items())
        if (key != "at" && key != "near" && key != "call" && key != "object")
            return "unknown course event key \"" + key + "\"";
    // Equal answers mean both keys or neither, so exactly one must be present.
    if (j.contains("near") == j.contains("at"))
        return "a course event needs either \"at\" (0..1) or \"near\" (a point)";
    if (j.contains("near")) {
        glm::vec3 point;
        if (auto error = FieldCodec<glm::vec3>::read(point, j["near"], ctx)) return "\"near\": " + *error;
        out.near = point;
    } else {
        if (!j["at"].is_number()) return "course event \"at\" must be a number";
        out.position = j["at"].get<double>();
        // The negated range also refuses NaN, which fails both comparisons.
        if (!(out.position >= 0.0 && out.position <= 1.0))
            return "course event \"at\" must be within 0..1, got " + detail::describe(j["at"]);
    }
    if (!j.contains("call")) return "a course event needs \"call\", the operations it calls";
    if (j["call"].is_string()) {
        out.operations = {j["call"].get<std::string>()};
    } else if (auto error = FieldCodec<std::vector<std::string>>::read(out.operations, j["call"], ctx)) {
        return "\"call\": " + *error;
    }
    if (out.operations.empty()) return "a course event must call at least one operation";
    if (j.contains("object")) return FieldCodec<Ref<Object>>::read(out.object, j["object"], ctx);
    return std::nullopt;
}

Json FieldCodec<CourseEvent>::write(const CourseEvent& e) {
    Json j = {{"call", e.operations}};
    // An event given by a point is written back as that point, not as the position rebuild()
    // derived from it.
    if (e.near) {
        j["near"] = FieldCodec<glm::vec3>::write(*e.near);
    } else {
        j["at"] = e.position;
    }
    if (e.object) j["object"] = FieldCodec<Ref<Object>>::write(e.object);
    return j;
}

void SplineCourse::onCreate() { rebuild(); }

void SplineCourse::rebuild() {
    std::vector<glm::vec3> world;
    world.reserve(points.size());
    const glm::mat4 toWorld = object().localToWorld();
    for (const glm::vec3& p : points) world.push_back(glm::vec3(toWorld * glm::vec4(p, 1.0f)));
    std::string error;
    // On refusal path_ is left empty, so path() gives null and length() 0, and the events keep
    // their positions and order.
    path_ = SplinePath::create(std::move(world), &error);
    if (!path_) {
        // While editing, a course without points is one still to be drawn, or
        // a prefab whose instances give it its sections: nothing to report.
        if (points.empty() && !object().world().isPlaying()) return;
        Log::error(object().path() + ": course refused: " + error);
        return;
    }
    // These positions must be set before the sort, which compares nothing else.
    for (CourseEvent& event : events)
        if (event.near) event.position = path_->nearest(*event.near);
    // Stable, so events sharing a position keep their list order: 0.5 (A), 0.2 (B), 0.5 (C)
    // becomes B, A, C.
    std::stable_sort(events.begin(), events.end(),
                     [](const CourseEvent& a, const CourseEvent& b) { return a.position < b.position; });
}

// Tries the points in the object's own frame, without the transform rebuild() applies, and leaves
// path_ untouched.
std::optional<FieldError> SplineCourse::validate() const {
    std::string error;
    if (!SplinePath::create(points, &error)) return FieldError{"points", error};
    return std::nullopt;
}

}  // namespace engine
