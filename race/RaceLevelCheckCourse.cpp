// The course design checks of a race level. Every knock-back obstacle gets a
// model of where its colliders go over time, built from its level data (the
// markers it shuttles between, its way points, its spin, its drop), and the
// runners get their lanes: the course line at each runner's sideways offset,
// with the runner's body. The checks then ask three questions of the model:
// is a runner put back clear of every obstacle, can a runner that waits pass
// each obstacle, and does each obstacle or prop meet a lane at all.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <optional>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/Object.h"
#include "platform/core/SceneLoader.h"
#include "platform/physics/Collider.h"
#include "platform/spline/SplineCourse.h"
#include "platform/spline/SplineFollower.h"
#include "race/RaceLevelCheckParts.h"
#include "race/gamemanager.h"

namespace race {

namespace {

/// Colliders closer than this touch: a runner stepping on a pad meets it.
constexpr float kContact = 0.05f;
/// Room a runner put back needs around its body, so that it is not hit the
/// moment it is placed and can start running before the obstacle arrives.
constexpr float kRespawnClearance = 1.0f;
/// Course length between two samples of a lane.
constexpr double kLaneStep = 0.25;
/// How finely the reach of a moving obstacle is drawn: travel between two
/// poses, and turn between two poses of a spinner.
constexpr float kPoseTravel = 0.1f;
constexpr float kPoseTurnDegrees = 2.0f;
/// How a waiting runner is tried: start times this far apart over one cycle
/// of the obstacle, each run stepped at this frame time.
constexpr double kWaitStep = 1.0 / 30.0;
constexpr double kRunStep = 1.0 / 60.0;
/// A cycle longer than this is tried over this long only.
constexpr double kLongestCycle = 60.0;
/// Bounds on the work for any level data (a course or a sweep of any
/// length): samples of a lane, poses of a leg, start times tried and steps
/// of one run. The steps grow instead where these would be exceeded.
constexpr double kMostLaneSamples = 20000;
constexpr double kMostPosesPerLeg = 2000;
constexpr double kMostStarts = 600;
constexpr double kMostRunSteps = 600;
/// The punch spins at a fixed rate of its behaviour (degrees per second);
/// it has no field for it.
constexpr float kPunchDegreesPerSecond = -140.0f;
/// The way point legs of a square mover: to way points 0 and 1 at the slow
/// speed, to the others at the fast one (its behaviour's fixed speeds).
constexpr float kSquareSlow = 5.0f;
constexpr float kSquareFast = 10.0f;

constexpr float kInf = std::numeric_limits<float>::infinity();

struct Box {
    glm::vec3 min{kInf};
    glm::vec3 max{-kInf};

    void add(glm::vec3 p) {
        min = glm::min(min, p);
        max = glm::max(max, p);
    }
    void add(const Box& b) {
        add(b.min);
        add(b.max);
    }
    [[nodiscard]] bool overlaps(const Box& b) const {
        return min.x <= b.max.x && b.min.x <= max.x && min.y <= b.max.y && b.min.y <= max.y &&
               min.z <= b.max.z && b.min.z <= max.z;
    }
    [[nodiscard]] Box grown(float by) const { return {min - glm::vec3(by), max + glm::vec3(by)}; }
};

/// A collider as an oriented box: its eight world corners and edge directions.
struct Shape {
    std::array<glm::vec3, 8> corners{};
    std::array<glm::vec3, 3> axes{glm::vec3(1, 0, 0), glm::vec3(0, 1, 0), glm::vec3(0, 0, 1)};

    [[nodiscard]] Box bounds() const {
        Box b;
        for (const glm::vec3& c : corners) b.add(c);
        return b;
    }
};

std::array<glm::vec3, 8> cornersOf(glm::vec3 min, glm::vec3 max) {
    std::array<glm::vec3, 8> corners;
    for (int i = 0; i < 8; ++i)
        corners[static_cast<std::size_t>(i)] = {(i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y,
                                                (i & 4) ? max.z : min.z};
    return corners;
}

Shape shapeOf(const Box& b) { return {cornersOf(b.min, b.max)}; }

/// The collider's volume in its object's frame, as a box (round shapes by
/// their bounding box: the checks err on the side of a wider reach).
Box localBox(const engine::Collider& collider) {
    glm::vec3 half(0.5f);
    if (const auto* box = dynamic_cast<const engine::BoxCollider*>(&collider)) half = 0.5f * box->size;
    if (const auto* sphere = dynamic_cast<const engine::SphereCollider*>(&collider)) half = glm::vec3(sphere->radius);
    if (const auto* capsule = dynamic_cast<const engine::CapsuleCollider*>(&collider))
        half = {capsule->radius, std::max(0.5f * capsule->height, capsule->radius), capsule->radius};
    return {collider.center() - half, collider.center() + half};
}

Shape shapeOf(const engine::Collider& collider) {
    const glm::mat4 toWorld = collider.object().localToWorld();
    const Box local = localBox(collider);
    Shape s;
    s.corners = cornersOf(local.min, local.max);
    for (glm::vec3& c : s.corners) c = glm::vec3(toWorld * glm::vec4(c, 1.0f));
    for (int i = 0; i < 3; ++i) {
        const glm::vec3 axis(toWorld[i]);
        if (glm::length(axis) > 1e-6f) s.axes[static_cast<std::size_t>(i)] = glm::normalize(axis);
    }
    return s;
}

/// Separating axes: the box's and the shape's edge directions. Exact for
/// shapes turned about the vertical, as every obstacle of a course is.
bool overlaps(const Shape& s, const Box& b) {
    if (!s.bounds().overlaps(b)) return false;
    const auto boxCorners = cornersOf(b.min, b.max);
    for (const glm::vec3& axis : s.axes) {
        float sMin = kInf, sMax = -kInf, bMin = kInf, bMax = -kInf;
        for (const glm::vec3& c : s.corners) {
            sMin = std::min(sMin, glm::dot(c, axis));
            sMax = std::max(sMax, glm::dot(c, axis));
        }
        for (const glm::vec3& c : boxCorners) {
            bMin = std::min(bMin, glm::dot(c, axis));
            bMax = std::max(bMax, glm::dot(c, axis));
        }
        if (sMax < bMin || bMax < sMin) return false;
    }
    return true;
}

Shape moved(Shape s, glm::vec3 by) {
    for (glm::vec3& c : s.corners) c += by;
    return s;
}

Shape turned(Shape s, glm::vec3 pivot, glm::vec3 axis, float degrees) {
    const glm::quat q = glm::angleAxis(glm::radians(degrees), axis);
    for (glm::vec3& c : s.corners) c = pivot + q * (c - pivot);
    for (glm::vec3& a : s.axes) a = q * a;
    return s;
}

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", value);
    return text;
}

// --- the obstacles' motions ----------------------------------------------------------------

/// Where an obstacle's colliders are over time, in its steady cycle.
struct Motion {
    enum class Kind {
        Fixed,   // stands still
        Path,    // travels a closed loop of points (a shuttle is a loop of two)
        Spin,    // turns about its own up axis without end
        Facing,  // turns to face the player: any heading at any time
        Once,    // drops and rises once, then rests out of the way
    };
    Kind kind = Kind::Fixed;
    std::vector<glm::vec3> points;  // Path: object positions; Once: start and lowest point
    std::vector<float> speeds;      // Path: speed of the leg from points[i] to points[i + 1]
    glm::vec3 origin{0.0f};         // the object's position in the scene
    glm::vec3 axis{0, 1, 0};        // Spin
    float degreesPerSecond = 0.0f;  // Spin

    [[nodiscard]] double legSeconds(std::size_t i) const {
        const glm::vec3 to = points[(i + 1) % points.size()];
        return glm::distance(points[i], to) / std::max(speeds[i], 1e-3f);
    }
    [[nodiscard]] double cycle() const {
        if (kind == Kind::Spin) return degreesPerSecond == 0.0f ? 0.0 : 360.0 / std::abs(degreesPerSecond);
        if (kind != Kind::Path) return 0.0;
        double total = 0.0;
        for (std::size_t i = 0; i < points.size(); ++i) total += legSeconds(i);
        return total;
    }
    [[nodiscard]] glm::vec3 pathPoint(double time) const {
        const double total = cycle();
        if (total <= 0.0) return points.empty() ? origin : points.front();
        time = std::fmod(time, total);
        for (std::size_t i = 0; i < points.size(); ++i) {
            const double leg = legSeconds(i);
            if (time <= leg || i + 1 == points.size()) {
                const float f = leg > 0.0 ? static_cast<float>(std::min(time / leg, 1.0)) : 0.0f;
                return glm::mix(points[i], points[(i + 1) % points.size()], f);
            }
            time -= leg;
        }
        return points.front();
    }
};

glm::vec3 positionOf(const engine::Object* o, glm::vec3 otherwise) { return o ? o->position() : otherwise; }

float floatField(const engine::Component& c, std::string_view field, float otherwise) {
    const engine::Json j = fieldOf(c, field);
    return j.is_number() ? j.get<float>() : otherwise;
}

/// The behaviours that shuttle between two markers, by their fields.
struct Shuttle {
    const char* type;
    const char* first;
    const char* second;
    const char* speed;
    float defaultSpeed;
};
constexpr Shuttle kShuttles[] = {
    {"laser", "startPos", "LastPos", "speed", 5.0f},
    {"stickObs", "startPos", "lastPos", "moveSpeed", 3.0f},
};

/// The motion of an obstacle: from a moving behaviour on the object itself or
/// on the nearest ancestor that has one.
Motion motionOf(const LevelCheckContext& level, const engine::Object& obstacle) {
    Motion m;
    m.origin = obstacle.position();
    for (const engine::Object* o = &obstacle; o != nullptr; o = o->parent()) {
        const glm::vec3 here = o->position();
        const glm::vec3 shift = m.origin - here;  // the obstacle rides on the moving object
        for (const Shuttle& kind : kShuttles)
            if (const engine::Component* c = componentOf(*o, kind.type)) {
                m.kind = Motion::Kind::Path;
                m.points = {positionOf(referenceOf(level, *c, kind.first), here) + shift,
                            positionOf(referenceOf(level, *c, kind.second), here) + shift};
                m.speeds.assign(2, floatField(*c, kind.speed, kind.defaultSpeed));
                return m;
            }
        if (const engine::Component* c = componentOf(*o, "squareMoveObs")) {
            const engine::Object* ways = referenceOf(level, *c, "pathWays");
            if (ways == nullptr || ways->childCount() == 0) return m;  // it never moves
            m.kind = Motion::Kind::Path;
            for (std::size_t i = 0; i < ways->childCount(); ++i) {
                m.points.push_back(ways->child(i)->position() + shift);
                const std::size_t to = (i + 1) % ways->childCount();
                m.speeds.push_back(to < 2 ? kSquareSlow : kSquareFast);
            }
            return m;
        }
        // The gloves turn in quarter turns with spins between them; over a
        // cycle they sweep every heading, so they count as a steady spin at
        // their spin rate.
        const engine::Component* gloves = componentOf(*o, "glovesObs");
        const engine::Component* punch = componentOf(*o, "punch");
        if (gloves != nullptr || punch != nullptr) {
            m.kind = Motion::Kind::Spin;
            m.origin = here;
            m.axis = glm::normalize(o->up());
            m.degreesPerSecond = gloves ? floatField(*gloves, "speed", -60.0f) : kPunchDegreesPerSecond;
            if (m.degreesPerSecond == 0.0f) m.kind = Motion::Kind::Fixed;
            return m;
        }
        if (componentOf(*o, "refree") != nullptr) {
            m.kind = Motion::Kind::Facing;
            m.origin = here;
            m.axis = glm::normalize(o->up());
            return m;
        }
        if (const engine::Component* c = componentOf(*o, "DropStones")) {
            const glm::vec3 local = o->localPosition();
            const glm::vec4 lowest(local.x, floatField(*c, "valueY", local.y), local.z, 1.0f);
            const glm::vec3 low = o->parent() ? glm::vec3(o->parent()->localToWorld() * lowest) : glm::vec3(lowest);
            m.kind = Motion::Kind::Once;
            m.points = {here + shift, low + shift};
            return m;
        }
    }
    return m;
}

/// A knock-back obstacle, or a prop or zone that acts on the runners it meets.
struct Obstacle {
    const engine::Object* object = nullptr;
    std::string what;  // "obstacle", "prop"
    bool knocksBack = false;
    std::vector<Shape> shapes;  // as the scene places them
    Motion motion;
    std::vector<Shape> reach;   // every place the shapes go
    Box reachBounds;

    [[nodiscard]] std::vector<Shape> at(double time) const {
        switch (motion.kind) {
            case Motion::Kind::Path: {
                const glm::vec3 by = motion.pathPoint(time) - motion.origin;
                std::vector<Shape> out;
                for (const Shape& s : shapes) out.push_back(moved(s, by));
                return out;
            }
            case Motion::Kind::Spin: {
                std::vector<Shape> out;
                const float degrees = static_cast<float>(std::fmod(motion.degreesPerSecond * time, 360.0));
                for (const Shape& s : shapes) out.push_back(turned(s, motion.origin, motion.axis, degrees));
                return out;
            }
            case Motion::Kind::Facing:
                return reach;
            default:
                return shapes;
        }
    }
    [[nodiscard]] bool reaches(const Box& b) const {
        if (!reachBounds.overlaps(b)) return false;
        for (const Shape& s : reach)
            if (overlaps(s, b)) return true;
        return false;
    }
    [[nodiscard]] static bool any(const std::vector<Shape>& shapes, const Box& b) {
        for (const Shape& s : shapes)
            if (overlaps(s, b)) return true;
        return false;
    }
};

void addAlong(Obstacle& o, glm::vec3 from, glm::vec3 to) {
    const int steps = static_cast<int>(std::clamp(std::ceil(glm::distance(from, to) / kPoseTravel), 1.0f,
                                                  static_cast<float>(kMostPosesPerLeg)));
    for (int i = 0; i <= steps; ++i) {
        const glm::vec3 by = glm::mix(from, to, static_cast<float>(i) / steps) - o.motion.origin;
        for (const Shape& s : o.shapes) o.reach.push_back(moved(s, by));
    }
}

void buildReach(Obstacle& o) {
    const Motion& m = o.motion;
    if (m.kind == Motion::Kind::Path) {
        for (std::size_t i = 0; i < m.points.size(); ++i) addAlong(o, m.points[i], m.points[(i + 1) % m.points.size()]);
    } else if (m.kind == Motion::Kind::Once) {
        addAlong(o, m.points[0], m.points[1]);
    } else if (m.kind == Motion::Kind::Spin || m.kind == Motion::Kind::Facing) {
        for (float d = 0.0f; d < 360.0f; d += kPoseTurnDegrees)
            for (const Shape& s : o.shapes) o.reach.push_back(turned(s, m.origin, m.axis, d));
    }
    o.reach.insert(o.reach.end(), o.shapes.begin(), o.shapes.end());
    for (const Shape& s : o.reach) o.reachBounds.add(s.bounds());
}

// --- the runners' lanes --------------------------------------------------------------------

/// A runner's lane: the course line at its sideways offset, and its body
/// around the point the follower puts it at.
struct Lane {
    const engine::Object* runner = nullptr;
    const engine::SplinePath* path = nullptr;
    glm::vec2 offset{0.0f};
    Box body;  // about the runner's origin, the same whichever way it faces
    double speed = 10.0;
    std::vector<Box> samples;

    [[nodiscard]] Box bodyAt(double t) const {
        const glm::vec3 p = path->offsetPosition(t, offset);
        return {p + body.min, p + body.max};
    }
};

Box bodyOf(const engine::Object& runner) {
    Box around;
    std::vector<const engine::Object*> stack{&runner};
    while (!stack.empty()) {
        const engine::Object* o = stack.back();
        stack.pop_back();
        for (const engine::Collider* c : o->getComponents<engine::Collider>())
            around.add(shapeOf(*c).bounds());
        for (const engine::Object* child : o->children()) stack.push_back(child);
    }
    if (around.min.x > around.max.x) around = {{-0.5f, 0.0f, -0.5f}, {0.5f, 2.0f, 0.5f}};
    const glm::vec3 at = runner.position();
    const Box rel{around.min - at, around.max - at};
    const float r = std::max({-rel.min.x, rel.max.x, -rel.min.z, rel.max.z});
    return {{-r, rel.min.y, -r}, {r, rel.max.y, r}};
}

std::optional<engine::SplinePath> pathOf(const engine::SplineCourse& course) {
    const glm::mat4 toWorld = course.object().localToWorld();
    std::vector<glm::vec3> points;
    for (const glm::vec3& p : course.points) points.push_back(glm::vec3(toWorld * glm::vec4(p, 1.0f)));
    return engine::SplinePath::create(std::move(points));
}

double eventPosition(const engine::CourseEvent& event, const engine::SplinePath& path) {
    return event.near ? path.nearest(*event.near) : event.position;
}

// --- the checks ----------------------------------------------------------------------------

class CourseDesign {
public:
    CourseDesign(LevelCheckContext& level, const gamemanager& session, const engine::Object& runners)
        : level_(level), session_(session), runners_(runners) {}

    void run() {
        if (!buildLanes()) return;
        collectObstacles();
        collectEvents();
        checkRespawnPoints();
        checkGaps();
        checkLanesMet();
    }

private:
    bool buildLanes() {
        for (const engine::Object* runner : runners_.children()) {
            const auto* follower = runner->getComponent<engine::SplineFollower>();
            if (follower == nullptr || !follower->course) continue;
            const engine::SplineCourse* course = follower->course.get();
            auto found = paths_.find(course);
            if (found == paths_.end()) found = paths_.emplace(course, pathOf(*course)).first;
            if (!found->second) continue;
            Lane lane;
            lane.runner = runner;
            lane.path = &*found->second;
            lane.offset = follower->motionOffset;
            lane.body = bodyOf(*runner);
            lane.speed = std::max(0.1f, follower->followSpeed);
            const std::size_t n =
                static_cast<std::size_t>(std::min(std::ceil(lane.path->length() / kLaneStep), kMostLaneSamples)) + 1;
            for (std::size_t i = 0; i < n; ++i) lane.samples.push_back(lane.bodyAt(static_cast<double>(i) / (n - 1)));
            lanes_.push_back(std::move(lane));
        }
        return !lanes_.empty();
    }

    void collectObstacles() {
        for (const auto& o : level_.scene().objects) {
            Obstacle obstacle;
            obstacle.object = o.get();
            obstacle.knocksBack = o->compareTag("enemy");
            // The water's edges act on the runners that cross them; the finish
            // trigger stands in the arena, past the course's end, and is not asked.
            const bool zone = o->compareTag("swim") || o->compareTag("run");
            const engine::Component* pad = componentOf(*o, "balls");
            const bool sinks = pad != nullptr && fieldOf(*pad, "controller") == engine::Json(false);
            if (!obstacle.knocksBack && !zone && !sinks) continue;
            obstacle.what = obstacle.knocksBack ? "obstacle" : "prop";
            for (const engine::Collider* c : o->getComponents<engine::Collider>())
                if (c->enabled()) obstacle.shapes.push_back(shapeOf(*c));
            // Without a collider it meets no one; the obstacle-number check still names it.
            if (obstacle.shapes.empty() || !o->activeSelf()) continue;
            obstacle.motion = motionOf(level_, *o);
            buildReach(obstacle);
            obstacles_.push_back(std::move(obstacle));
        }
    }

    /// A course event that knocks back: its reach is every lane at its place.
    void collectEvents() {
        for (const auto& o : level_.scene().objects)
            for (const engine::SplineCourse* course : o->getComponents<engine::SplineCourse>()) {
                const auto path = paths_.find(course);
                for (const engine::CourseEvent& event : course->events) {
                    if (std::none_of(event.operations.begin(), event.operations.end(),
                                     [](const std::string& op) { return knocksBack(op); }))
                        continue;
                    reportEvent(*course, event);
                    if (path == paths_.end() || !path->second || !event.object) continue;
                    Obstacle obstacle;
                    obstacle.object = event.object.get();
                    obstacle.what = "obstacle";
                    obstacle.knocksBack = true;
                    const double t = eventPosition(event, *path->second);
                    for (const Lane& lane : lanes_)
                        if (lane.path == &*path->second) obstacle.shapes.push_back(shapeOf(lane.bodyAt(t).grown(kContact)));
                    obstacle.motion.origin = obstacle.object->position();
                    buildReach(obstacle);
                    events_.push_back(std::move(obstacle));
                }
            }
    }

    /// A course event has no condition: it acts on every runner that passes.
    void reportEvent(const engine::SplineCourse& course, const engine::CourseEvent& event) {
        std::string calls;
        for (const std::string& op : event.operations)
            if (knocksBack(op)) calls += (calls.empty() ? "\"" : ", \"") + op + "\"";
        const std::string place = event.near ? "near (" + number(event.near->x) + ", " + number(event.near->y) +
                                                   ", " + number(event.near->z) + ")"
                                             : "at " + number(event.position);
        level_.fault(&course.object(),
                     "the course event " + place + " calls " + calls +
                         (event.object ? " with \"" + event.object->path() + "\"" : std::string()) +
                         ": it knocks back every runner that passes, whatever the obstacle does, so no "
                         "runner can avoid it; remove the event and let the obstacle's own collider, "
                         "tagged \"enemy\", knock back the runners it meets");
    }

    /// The course positions, over every lane, where the obstacle's reach
    /// comes within `margin` of a runner's body.
    std::optional<std::pair<double, double>> spanOf(const Obstacle& o, float margin) const {
        double first = 2.0, last = -1.0;
        for (const Lane& lane : lanes_) {
            const std::size_t n = lane.samples.size();
            for (std::size_t i = 0; i < n; ++i)
                if (o.reaches(lane.samples[i].grown(margin))) {
                    const double t = static_cast<double>(i) / (n - 1);
                    first = std::min(first, t);
                    last = std::max(last, t);
                }
        }
        if (last < first) return std::nullopt;
        return std::make_pair(first, last);
    }

    void checkRespawnPoints() {
        const std::vector<double>& table = session_.respawnPos;
        std::vector<const Obstacle*> all;
        for (const Obstacle& o : obstacles_)
            if (o.knocksBack) all.push_back(&o);
        for (const Obstacle& o : events_) all.push_back(&o);
        for (std::size_t k = 0; k < table.size(); ++k) {
            std::vector<const Obstacle*> hitting;
            for (const Obstacle* o : all)
                for (const Lane& lane : lanes_)
                    if (o->reaches(lane.bodyAt(table[k]).grown(kRespawnClearance))) {
                        if (std::find(hitting.begin(), hitting.end(), o) == hitting.end()) hitting.push_back(o);
                        break;
                    }
            for (const Obstacle* o : hitting) reportRespawn(k, *o);
        }
    }

    void reportRespawn(std::size_t k, const Obstacle& o) {
        const std::string n = std::to_string(k + 1);
        const engine::Object* sender = nullptr;
        for (const Obstacle& candidate : obstacles_)
            if (candidate.knocksBack && candidate.object->name() == n) sender = candidate.object;
        for (const Obstacle& candidate : events_)
            if (candidate.object->name() == n) sender = candidate.object;
        std::string message = "respawn point " + n + " (respawnPos[" + std::to_string(k) + "] = " +
                              number(session_.respawnPos[k]) + ") lies within reach of obstacle \"" +
                              o.object->path() + "\"";
        if (const auto span = spanOf(o, kRespawnClearance))
            message += ", which reaches the lanes from course position " + number(span->first) + " to " +
                       number(span->second);
        message += ": a runner put back there is hit again before it can start; move respawnPos[" +
                   std::to_string(k) + "] out of that stretch";
        level_.fault(sender ? sender : &session_.object(), message);
    }

    /// Can a runner that stops before the obstacle and waits pass it?
    void checkGaps() {
        for (const Obstacle& o : obstacles_) {
            if (!o.knocksBack || o.motion.kind == Motion::Kind::Once) continue;  // a drop rests after it
            std::string blocked;
            for (const Lane& lane : lanes_)
                if (!passable(o, lane)) blocked += (blocked.empty() ? "\"" : ", \"") + lane.runner->name() + "\"";
            if (blocked.empty()) continue;
            level_.fault(o.object, std::string("obstacle leaves no gap in the lane of runner ") + blocked +
                                       ": a runner that stops before it and waits is hit all the same; " +
                                       (o.motion.kind == Motion::Kind::Fixed || o.motion.kind == Motion::Kind::Facing
                                            ? "it stands in the lane: move it aside or give it a motion that "
                                              "clears the lane"
                                            : "its motion never clears the lane long enough: slow it, shorten "
                                              "it or make it narrower"));
        }
    }

    bool passable(const Obstacle& o, const Lane& lane) const {
        // The stretch of the lane where the obstacle can meet the runner.
        const std::size_t n = lane.samples.size();
        std::size_t first = n, last = 0;
        for (std::size_t i = 0; i < n; ++i)
            if (o.reaches(lane.samples[i].grown(kContact))) {
                first = std::min(first, i);
                last = i;
            }
        if (first == n) return true;  // never meets this lane
        const double fromT = static_cast<double>(first > 0 ? first - 1 : 0) / (n - 1);
        const double toT = static_cast<double>(std::min(last + 1, n - 1)) / (n - 1);
        const double cycle = std::min(o.motion.cycle(), kLongestCycle);
        const double wait = std::max(kWaitStep, cycle / kMostStarts);
        for (double start = 0.0; start < std::max(cycle, wait / 2); start += wait)
            if (runsThrough(o, lane, fromT, toT, start)) return true;
        return false;
    }

    bool runsThrough(const Obstacle& o, const Lane& lane, double fromT, double toT, double start) const {
        const double length = lane.path->length();
        const double duration = (toT - fromT) * length / lane.speed;
        const double step = std::max(kRunStep, duration / kMostRunSteps);
        for (double s = 0.0;; s += step) {
            const double t = fromT + lane.speed * s / length;
            if (t > toT) return true;
            if (Obstacle::any(o.at(start + s), lane.bodyAt(t).grown(kContact))) return false;
        }
    }

    void checkLanesMet() {
        for (const Obstacle& o : obstacles_) {
            bool met = false;
            for (const Lane& lane : lanes_) {
                for (const Box& sample : lane.samples)
                    if (o.reaches(sample.grown(kContact))) {
                        met = true;
                        break;
                    }
                if (met) break;
            }
            if (!met) reportMissed(o);
        }
    }

    void reportMissed(const Obstacle& o) {
        float left = kInf, right = -kInf;
        for (const Lane& lane : lanes_) {
            left = std::min(left, lane.offset.x + lane.body.min.x);
            right = std::max(right, lane.offset.x + lane.body.max.x);
        }
        // Where it stands beside the course line, in the lanes' terms.
        const engine::SplinePath& path = *lanes_.front().path;
        float from = kInf, to = -kInf;
        for (const glm::vec3& corner : cornersOf(o.reachBounds.min, o.reachBounds.max)) {
            const double t = path.nearest(corner);
            const float side = glm::dot(corner - path.position(t), path.frame(t).right);
            from = std::min(from, side);
            to = std::max(to, side);
        }
        level_.fault(o.object, o.what + " meets no runner: it reaches " + number(from) + " to " + number(to) +
                                   " beside the course line (height " + number(o.reachBounds.min.y) + " to " +
                                   number(o.reachBounds.max.y) + ") and misses every lane, while the runners' "
                                   "bodies cover " + number(left) + " to " + number(right) +
                                   "; move it onto a lane");
    }

    LevelCheckContext& level_;
    const gamemanager& session_;
    const engine::Object& runners_;
    std::map<const engine::SplineCourse*, std::optional<engine::SplinePath>> paths_;
    std::vector<Lane> lanes_;
    std::vector<Obstacle> obstacles_;
    std::vector<Obstacle> events_;
};

}  // namespace

bool knocksBack(std::string_view operation) noexcept { return operation == "LaserMethod"; }

void checkCourseDesign(LevelCheckContext& level, const gamemanager& session, const engine::Object& runners) {
    CourseDesign(level, session, runners).run();
}

}  // namespace race
