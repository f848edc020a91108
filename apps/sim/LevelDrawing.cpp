#include "apps/sim/LevelDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <glm/gtc/quaternion.hpp>

#include "obstacles/balls.h"
#include "platform/core/Object.h"
#include "platform/core/SceneLoader.h"
#include "platform/physics/Collider.h"
#include "platform/spline/SplineCourse.h"
#include "platform/spline/SplineFollower.h"
#include "race/CourseBuilder.h"
#include "race/ObstacleMotion.h"
#include "race/ObstacleNumber.h"
#include "race/RaceLevelCheckParts.h"
#include "race/gamemanager.h"

namespace race_app {

namespace {

/// Lanes are drawn from points this far apart along the course (metres).
constexpr double kLaneStep = 1.0;
/// How finely a motion's reach is drawn: the travel and the turn between two
/// drawn poses, and at most so many poses (a drawing, not a collision test).
constexpr float kPoseTravel = 0.5f;
constexpr float kPoseTurnDegrees = 10.0f;
constexpr double kMostPoses = 180.0;
/// A behaviour that turns its object to face anything is drawn at these turns.
constexpr float kHeadingStepDegrees = 15.0f;

Corners cornersOf(const engine::Collider& collider) {
    const engine::physics::ShapeDef shape = collider.shapeDef(glm::vec3(1.0f));
    glm::vec3 half = shape.halfExtents;
    if (shape.type == engine::physics::ShapeType::Sphere) half = glm::vec3(shape.radius);
    if (shape.type == engine::physics::ShapeType::Capsule)
        half = {shape.radius, shape.halfHeight + shape.radius, shape.radius};
    const glm::mat4 toWorld = collider.object().localToWorld();
    Corners corners;
    for (int i = 0; i < 8; ++i) {
        const glm::vec3 local = collider.center() + glm::vec3((i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y,
                                                              (i & 4) ? half.z : -half.z);
        corners[static_cast<std::size_t>(i)] = glm::vec3(toWorld * glm::vec4(local, 1.0f));
    }
    return corners;
}

Corners carried(Corners c, const race::ObstaclePose& from, const race::ObstaclePose& to) {
    const glm::quat turn = to.rotation * glm::inverse(from.rotation);
    for (glm::vec3& p : c) p = to.position + turn * (p - from.position);
    return c;
}

std::string seconds(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3g s", value);
    return text;
}

/// The behaviour that moves an obstacle: on its object or the nearest
/// ancestor that has one, as the level check asks it. An obstacle moved by a
/// behaviour that cannot tell its motion is drawn standing: the level check
/// refuses such a level.
struct Mover {
    const race::MovingObstacle* behaviour = nullptr;
    const engine::Component* component = nullptr;
    const engine::Object* object = nullptr;
};

Mover moverOf(const engine::Object& obstacle) {
    for (const engine::Object* o = &obstacle; o != nullptr; o = o->parent())
        for (const auto& c : o->components())
            if (const auto* m = c->alive() ? dynamic_cast<const race::MovingObstacle*>(c.get()) : nullptr)
                return {m, c.get(), o};
    return {};
}

std::string describe(const race::ObstacleMotion& motion) {
    using Kind = race::ObstacleMotion::Kind;
    switch (motion.kind) {
        case Kind::Repeating: return "repeats every " + seconds(motion.seconds);
        case Kind::Once: return "moves once for " + seconds(motion.seconds);
        case Kind::AnyHeading: return "turns to any heading";
        default: return "still";
    }
}

/// The obstacle's shapes over its motion, and where its moving object goes.
void addReach(LevelDrawing::Obstacle& drawn, const Mover& mover) {
    const race::ObstacleMotion motion = mover.behaviour->motion();
    drawn.motion = describe(motion);
    const race::ObstaclePose start{mover.object->position(), mover.object->rotation()};
    using Kind = race::ObstacleMotion::Kind;
    if (motion.kind == Kind::AnyHeading) {
        for (float d = 0.0f; d < 360.0f; d += kHeadingStepDegrees) {
            const race::ObstaclePose turned{start.position,
                                            glm::angleAxis(glm::radians(d), motion.axis) * start.rotation};
            for (const Corners& s : drawn.shapes) drawn.reach.push_back(carried(s, start, turned));
        }
        return;
    }
    float arm = 0.0f;
    for (const Corners& s : drawn.shapes)
        for (const glm::vec3& p : s) arm = std::max(arm, glm::distance(p, start.position));
    for (const double t : motion.sampleTimes(arm, kPoseTravel, kPoseTurnDegrees, kMostPoses)) {
        const race::ObstaclePose pose = motion.poseAt(t);
        drawn.track.push_back(pose.position);
        for (const Corners& s : drawn.shapes) drawn.reach.push_back(carried(s, start, pose));
    }
}

/// What an object is on the course, or "" when it acts on no runner.
std::string roleOf(const engine::Object& o) {
    if (o.compareTag("enemy")) return "obstacle";
    if (o.compareTag("swim") || o.compareTag("run")) return "water";
    if (const auto* pad = o.getComponent<obstacles::balls>(); pad != nullptr && !pad->controller) return "pad";
    return "";
}

/// Whether the object is switched on with all its ancestors, as the scene file
/// has it (a loaded scene is not yet running, so this is asked of each).
bool shown(const engine::Object& object) {
    for (const engine::Object* o = &object; o != nullptr; o = o->parent())
        if (!o->activeSelf()) return false;
    return true;
}

void gatherObstacles(const engine::LoadedScene& scene, LevelDrawing& out) {
    for (const auto& o : scene.objects) {
        LevelDrawing::Obstacle drawn;
        drawn.what = roleOf(*o);
        if (drawn.what.empty() || !shown(*o)) continue;
        for (const engine::Collider* c : o->getComponents<engine::Collider>())
            if (c->enabled()) drawn.shapes.push_back(cornersOf(*c));
        if (drawn.shapes.empty()) continue;
        drawn.path = o->path();
        drawn.number = race::obstacleNumber(o->name());
        drawn.motion = "still";
        if (const Mover mover = moverOf(*o); mover.behaviour != nullptr) {
            drawn.mover = std::string(mover.component->typeName());
            addReach(drawn, mover);
        }
        out.obstacles.push_back(std::move(drawn));
    }
}

/// The course the runners follow (the first runner's), else the scene's first.
engine::SplineCourse* courseOf(const engine::LoadedScene& scene) {
    for (const auto& o : scene.objects)
        if (const auto* follower = o->getComponent<engine::SplineFollower>(); follower && follower->course)
            return follower->course.get();
    for (const auto& o : scene.objects)
        if (auto* course = o->getComponent<engine::SplineCourse>()) return course;
    return nullptr;
}

/// The builder's sections, each from where the previous one ends to where it
/// ends, found on the course as the builder places its own zone events.
void gatherSections(const race::CourseBuilder& builder, LevelDrawing& out) {
    out.trackWidth = builder.width;
    out.runnerHeight = builder.runnerHeight;
    const glm::mat4 toWorld = builder.object().localToWorld();
    const glm::vec3 line{0.0f, -builder.runnerHeight, 0.0f};
    // One sample at the end of each section (a ladder has a few: its last counts).
    std::vector<double> ends(builder.sections.size(), 0.0);
    for (const race::CourseBuilder::Sample& s : builder.sample(1e9f))
        if (s.section < ends.size() && s.distance > 0.0f)
            ends[s.section] = out.metresNear(glm::vec3(toWorld * glm::vec4(s.at.position + line, 1.0f)));
    double from = 0.0;
    for (std::size_t i = 0; i < builder.sections.size(); ++i) {
        LevelDrawing::Section section;
        section.index = i;
        section.kind = race::kindName(builder.sections[i].kind);
        section.zone = race::zoneName(builder.sections[i].zone);
        section.from = from;
        section.to = std::max(from, ends[i]);
        from = section.to;
        out.sections.push_back(std::move(section));
    }
    if (!out.sections.empty()) out.sections.back().to = out.metresAt(1.0);
}

void gatherLanes(const engine::LoadedScene& scene, const engine::SplineCourse& course, LevelDrawing& out) {
    const std::size_t n = linePoints(out.course->length(), kLaneStep) + 1;
    for (const auto& o : scene.objects) {
        const auto* follower = o->getComponent<engine::SplineFollower>();
        if (follower == nullptr || follower->course.get() != &course) continue;
        LevelDrawing::Lane lane;
        lane.runner = o->name();
        lane.offset = follower->motionOffset;
        for (std::size_t i = 0; i < n; ++i)
            lane.points.push_back(out.course->offsetPosition(static_cast<double>(i) / (n - 1), lane.offset));
        out.lanes.push_back(std::move(lane));
    }
}

void gatherRespawns(const engine::LoadedScene& scene, LevelDrawing& out) {
    const race::gamemanager* session = nullptr;
    for (const auto& o : scene.objects)
        if (session == nullptr) session = o->getComponent<race::gamemanager>();
    if (session == nullptr) return;
    for (std::size_t k = 0; k < session->respawnPos.size(); ++k) {
        LevelDrawing::Respawn respawn;
        respawn.number = static_cast<int>(k) + 1;
        respawn.position = session->respawnPos[k];
        // The runtime sends a runner hit by obstacle n to entry n - 1.
        for (std::size_t i = 0; i < out.obstacles.size(); ++i)
            if (out.obstacles[i].what == "obstacle" && out.obstacles[i].number == respawn.number) respawn.obstacle = i;
        out.respawns.push_back(respawn);
    }
}

void gatherEvents(const engine::SplineCourse& course, LevelDrawing& out) {
    for (const engine::CourseEvent& event : course.events) {
        LevelDrawing::Event drawn;
        drawn.position = event.position;
        drawn.operations = event.operations;
        if (event.object) drawn.object = event.object->path();
        drawn.knocksBack = std::any_of(event.operations.begin(), event.operations.end(),
                                       [](const std::string& op) { return race::knocksBack(op); });
        out.events.push_back(std::move(drawn));
    }
}

}  // namespace

std::string LevelDrawing::Section::label() const {
    const std::string number = std::to_string(index + 1) + " ";
    if (zone.empty()) return number + kind;
    // A zone's own kind ("crouch") is written as a straight stretch with that zone.
    return number + (kind == "straight" ? zone : kind + " (" + zone + ")");
}

const LevelDrawing::Section* LevelDrawing::sectionAt(double metres) const {
    for (const Section& s : sections)
        if (metres <= s.to) return &s;
    return sections.empty() ? nullptr : &sections.back();
}

std::optional<std::string> drawLevel(engine::LoadedScene& scene, const std::string& file, LevelDrawing& out) {
    out = LevelDrawing{};
    out.name = scene.name;
    out.file = file;
    engine::SplineCourse* course = courseOf(scene);
    if (course == nullptr) return file + ": the scene has no course (no SplineCourse) to draw";
    // As the scene does when it starts: the spline in world space, events placed on it.
    course->rebuild();
    if (course->path() == nullptr) return file + ": the course \"" + course->object().path() + "\" has no points";
    out.course = *course->path();
    if (const auto* builder = course->object().getComponent<race::CourseBuilder>()) gatherSections(*builder, out);
    gatherLanes(scene, *course, out);
    gatherObstacles(scene, out);
    gatherRespawns(scene, out);
    gatherEvents(*course, out);
    return std::nullopt;
}

std::vector<CoursePoint> coursePoints(const LevelDrawing& drawing, double step) {
    std::vector<CoursePoint> points;
    if (!drawing.course || !(step > 0.0)) return points;
    const double length = drawing.course->length();
    if (!(length / step <= kMostCoursePoints)) return points;
    auto add = [&](double metres) {
        const double t = std::clamp(metres / length, 0.0, 1.0);
        points.push_back({metres, t, drawing.course->position(t), drawing.sectionAt(metres)});
    };
    const auto whole = static_cast<std::size_t>(std::floor(length / step));
    for (std::size_t i = 0; i <= whole; ++i) add(static_cast<double>(i) * step);
    if (points.back().metres < length - 1e-6) add(length);
    return points;
}

}  // namespace race_app
