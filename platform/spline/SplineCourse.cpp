/*
 * Reads and writes course events as JSON, and turns a course's control points into a world-space
 * spline with its events placed along it. Reading keeps an event's "near" point or "metres" as
 * given; rebuild() later works out the 0..1 position from the spline and sorts the events by it.
 * SplineFollower::fireEvents() relies on that order, so code that changes the points or events
 * must call rebuild() afterwards.
 */
#include "platform/spline/SplineCourse.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"

namespace engine {

std::optional<std::string> FieldCodec<CourseEvent>::read(CourseEvent& out, const Json& j,
                                                         LoadContext& ctx) {
    if (!j.is_object()) return detail::expected("{\"at\": 0..1, \"call\": [operations]}", j);
    for (const auto& [key, value] : j.items())
        if (key != "at" && key != "near" && key != "metres" && key != "call" && key != "object")
            return "unknown course event key \"" + key + "\"";
    // Each test counts as 0 or 1, so the sum must be exactly 1: "at" with "near" gives 2 and none
    // of them gives 0, both refused.
    if (int{j.contains("near")} + int{j.contains("at")} + int{j.contains("metres")} != 1)
        return "a course event needs one of \"at\" (0..1), \"metres\" (from the start) or \"near\" (a point)";
    if (j.contains("metres")) {
        const Json& m = j["metres"];
        // Negating the comparison refuses NaN as well as negative numbers.
        if (!m.is_number() || !(m.get<double>() >= 0.0))
            return "course event \"metres\" must be a distance of 0 or more, got " + detail::describe(m);
        out.metres = m.get<double>();
    } else if (j.contains("near")) {
        glm::vec3 point;
        if (auto error = FieldCodec<glm::vec3>::read(point, j["near"], ctx)) return "\"near\": " + *error;
        out.near = point;
    } else {
        if (!j["at"].is_number()) return "course event \"at\" must be a number";
        out.position = j["at"].get<double>();
        if (!(out.position >= 0.0 && out.position <= 1.0))
            return "course event \"at\" must be within 0..1, got " + detail::describe(j["at"]);
    }
    if (!j.contains("call")) return "a course event needs \"call\", the operations it calls";
    // A lone string is shorthand for a list of one; write() gives back a list in either case.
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
    // For "metres" and "near" the position worked out by rebuild() is not written, so the event is
    // placed afresh on a course whose shape has changed.
    if (e.metres) {
        j["metres"] = *e.metres;
    } else if (e.near) {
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
    // A refused course also drops the earlier spline: path() then gives nullptr and the events
    // keep their old positions and order.
    path_ = SplinePath::create(std::move(world), &error);
    if (!path_) {
        // While editing, a course without points is one still to be drawn, or
        // a prefab whose instances give it its sections: nothing to report.
        if (points.empty() && !object().world().isPlaying()) return;
        Log::error(object().path() + ": course refused: " + error);
        return;
    }
    // On a 200 m course, 50 metres becomes 0.25, and 250 metres is held at the end, 1.0.
    for (CourseEvent& event : events)
        if (event.near) event.position = path_->nearest(*event.near);
        else if (event.metres) event.position = std::min(1.0, *event.metres / path_->length());
    // A stable sort lets events at the same position fire in the order they were listed.
    std::stable_sort(events.begin(), events.end(),
                     [](const CourseEvent& a, const CourseEvent& b) { return a.position < b.position; });
}

// Measures a temporary spline made from the untransformed points, leaving path_ and the events as
// they are. Events are numbered from 1 in the message.
std::optional<FieldError> SplineCourse::validate() const {
    std::string error;
    const auto path = SplinePath::create(points, &error);
    if (!path) return FieldError{"points", error};
    for (std::size_t i = 0; i < events.size(); ++i)
        if (events[i].metres && *events[i].metres > path->length())
            return FieldError{"events", "event " + std::to_string(i + 1) + " at " +
                                            std::to_string(static_cast<long>(std::lround(*events[i].metres))) +
                                            " metres lies past the course's end (" +
                                            std::to_string(static_cast<long>(std::lround(path->length()))) + " m)"};
    return std::nullopt;
}

}  // namespace engine
