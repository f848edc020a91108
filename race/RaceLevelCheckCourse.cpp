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
#include "race/ObstacleMotion.h"
#include "race/RaceLevelCheckParts.h"
#include "race/RunnerPace.h"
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
/// How far apart the respawn points are that are tried in place of one that
/// loops (at most so many of them, over one cycle's run).
constexpr double kLoopFreeStep = 0.5;
constexpr double kMostLoopFreeTries = 60;
/// Runs the search for a loop-free respawn point may try, for one respawn
/// point (a few thousand for a shipped level); past them the warning gives no position.
constexpr std::size_t kMostSuggestionRuns = 100000;
/// A cycle longer than this is tried over this long only.
constexpr double kLongestCycle = 60.0;
/// Bounds on the work for any level data (a course or a sweep of any
/// length): samples of a lane, poses of a motion, start times tried and steps
/// of one run. The steps grow instead where these would be exceeded.
constexpr double kMostLaneSamples = 20000;
constexpr double kMostPoses = 8000;
constexpr double kMostStarts = 600;
constexpr double kMostRunSteps = 600;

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

Shape turned(Shape s, glm::vec3 pivot, glm::vec3 axis, float degrees) {
    const glm::quat q = glm::angleAxis(glm::radians(degrees), axis);
    for (glm::vec3& c : s.corners) c = pivot + q * (c - pivot);
    for (glm::vec3& a : s.axes) a = q * a;
    return s;
}

std::string number(double value) { return shortNumber(value); }

// --- the obstacles' motions ----------------------------------------------------------------

/// Where an obstacle's colliders go: the motion its behaviour gives the
/// moving object (the obstacle itself or an ancestor), and that object's
/// pose in the scene, from which the colliders ride along.
struct Motion {
    ObstacleMotion plan;
    ObstaclePose start;

    [[nodiscard]] bool repeats() const { return plan.kind == ObstacleMotion::Kind::Repeating; }
    [[nodiscard]] double cycle() const { return repeats() ? plan.seconds : 0.0; }
    [[nodiscard]] bool stands() const {
        return plan.kind == ObstacleMotion::Kind::Still || plan.kind == ObstacleMotion::Kind::AnyHeading;
    }
};

/// A shape carried from the moving object's scene pose to `pose`.
Shape carried(Shape s, const ObstaclePose& from, const ObstaclePose& to) {
    const glm::quat turn = to.rotation * glm::inverse(from.rotation);
    for (glm::vec3& c : s.corners) c = to.position + turn * (c - from.position);
    for (glm::vec3& a : s.axes) a = turn * a;
    return s;
}

/// Components that act every frame or physics tick may move their object,
/// and so may those that draw a preview of a path (CarPath moves its object
/// along its path by a sequence, with no tick of its own).
bool mayMove(const engine::Component& c) {
    constexpr std::uint32_t kMoving =
        engine::HookFrame | engine::HookPhysicsTick | engine::HookLateFrame | engine::HookPreview;
    return (c.hooks() & kMoving) != 0;
}

/// The motion of an obstacle, asked of the behaviour that moves it: on the
/// object itself or on the nearest ancestor that has one. A behaviour on the
/// way that may move the obstacle but cannot tell how is a fault.
Motion motionOf(LevelCheckContext& level, const engine::Object& obstacle) {
    for (const engine::Object* o = &obstacle; o != nullptr; o = o->parent()) {
        for (const auto& c : o->components())
            if (const auto* mover = c->alive() ? dynamic_cast<const MovingObstacle*>(c.get()) : nullptr)
                return {mover->motion(), {o->position(), o->rotation()}};
        for (const auto& c : o->components())
            if (c->alive() && mayMove(*c)) {
                level.fault(&obstacle, "the \"enemy\" obstacle rides on behaviour \"" + std::string(c->typeName()) + "\"" +
                                           (o == &obstacle ? std::string() : " of \"" + o->path() + "\"") +
                                           ", which cannot tell the level check where it moves it; put the "
                                           "obstacle on an obstacle behaviour (stickObs, laser, squareMoveObs, "
                                           "glovesObs, punch, DropStones) or take that behaviour off it");
                return {};
            }
    }
    return {};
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
        if (motion.stands() && motion.plan.kind == ObstacleMotion::Kind::AnyHeading) return reach;
        if (motion.stands()) return shapes;
        const ObstaclePose pose = motion.plan.poseAt(time);
        std::vector<Shape> out;
        for (const Shape& s : shapes) out.push_back(carried(s, motion.start, pose));
        return out;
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

/// The reach: poses over the whole motion, close enough together that
/// nothing between two of them is missed.
void buildReach(Obstacle& o) {
    const ObstacleMotion& plan = o.motion.plan;
    if (plan.kind == ObstacleMotion::Kind::AnyHeading) {
        for (float d = 0.0f; d < 360.0f; d += kPoseTurnDegrees)
            for (const Shape& s : o.shapes) o.reach.push_back(turned(s, o.object->position(), plan.axis, d));
    } else if (!o.motion.stands()) {
        // The colliders' farthest corner from the moving object sets how far a turn carries them.
        float arm = 0.0f;
        for (const Shape& s : o.shapes)
            for (const glm::vec3& c : s.corners) arm = std::max(arm, glm::distance(c, o.motion.start.position));
        for (const double t : plan.sampleTimes(arm, kPoseTravel, kPoseTurnDegrees, kMostPoses))
            for (const Shape& s : o.at(t)) o.reach.push_back(s);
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
    double speed = 10.0;  // the follower's own speed, before any zone
    /// Where along the lane the runner's behaviour changes its speed, in course order.
    std::vector<std::pair<double, double>> paces;
    std::vector<Box> samples;

    [[nodiscard]] Box bodyAt(double t) const {
        const glm::vec3 p = path->offsetPosition(t, offset);
        return {p + body.min, p + body.max};
    }
    /// The speed the runner runs at, at course position t.
    [[nodiscard]] double speedAt(double t) const {
        double at = speed;
        for (const auto& [from, pace] : paces) {
            if (from > t) break;
            at = pace;
        }
        return std::max(at, 0.1);
    }
    /// The slowest speed between two course positions.
    [[nodiscard]] double slowestBetween(double fromT, double toT) const {
        double slowest = speedAt(fromT);
        for (const auto& [from, pace] : paces)
            if (from > fromT && from <= toT) slowest = std::min(slowest, std::max(pace, 0.1));
        return slowest;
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
        timeLanes();
        checkRespawnPoints();
        checkGaps();
        checkLanesMet();
        checkRestartLoops();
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

    /// Each lane's speeds along the course, as its runner's behaviours set
    /// them: at the course events that call their zone entry points, and
    /// where the lane first meets a zone volume ("swim", "run").
    void timeLanes() {
        for (Lane& lane : lanes_) {
            std::vector<const RunnerPace*> paces;
            for (const auto& c : lane.runner->components())
                if (const auto* pace = c->alive() ? dynamic_cast<const RunnerPace*>(c.get()) : nullptr)
                    paces.push_back(pace);
            if (paces.empty()) continue;
            const auto* follower = lane.runner->getComponent<engine::SplineFollower>();
            for (const engine::CourseEvent& event : follower->course->events)
                for (const std::string& op : event.operations)
                    for (const RunnerPace* pace : paces)
                        if (const auto speed = pace->speedAfter(op))
                            lane.paces.emplace_back(eventPosition(event, *lane.path), *speed);
            for (const Obstacle& zone : obstacles_)
                for (const char* tag : {"swim", "run"})
                    if (zone.object->compareTag(tag))
                        for (const RunnerPace* pace : paces)
                            if (const auto speed = pace->speedInZone(tag))
                                if (const auto at = firstMeeting(zone, lane)) lane.paces.emplace_back(*at, *speed);
            std::stable_sort(lane.paces.begin(), lane.paces.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
        }
    }

    static std::optional<double> firstMeeting(const Obstacle& o, const Lane& lane) {
        const std::size_t n = lane.samples.size();
        for (std::size_t i = 0; i < n; ++i)
            if (o.reaches(lane.samples[i].grown(kContact))) return static_cast<double>(i) / (n - 1);
        return std::nullopt;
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
                    obstacle.motion.start = {obstacle.object->position(), obstacle.object->rotation()};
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
        const std::string place = eventPlace(event);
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

    std::vector<const Obstacle*> knockBackObstacles() const {
        std::vector<const Obstacle*> all;
        for (const Obstacle& o : obstacles_)
            if (o.knocksBack) all.push_back(&o);
        for (const Obstacle& o : events_) all.push_back(&o);
        return all;
    }

    void checkRespawnPoints() {
        const std::vector<double>& table = session_.respawnPos;
        const std::vector<const Obstacle*> all = knockBackObstacles();
        for (std::size_t k = 0; k < table.size(); ++k) {
            if (!onCourse(k) || !beforeItsObstacle(k)) continue;
            placedRespawns_.push_back(k);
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

    /// A course position past either end puts the runner off the course: at
    /// 1 or beyond it never comes back to finish.
    bool onCourse(std::size_t k) {
        const double at = session_.respawnPos[k];
        if (at > 0.0 && at < 1.0) return true;
        level_.fault(&session_.object(), "field \"respawnPos\": respawnPos[" + std::to_string(k) + "] = " +
                                             number(at) + " is no place on the course; a respawn point lies "
                                             "strictly between 0 (the start) and 1 (the end)");
        return false;
    }

    /// The obstacle that sends runners to respawn point k + 1 (its number), if any.
    const Obstacle* senderOf(std::size_t k) const {
        const std::string n = std::to_string(k + 1);
        const Obstacle* sender = nullptr;
        for (const Obstacle& candidate : obstacles_)
            if (candidate.knocksBack && candidate.object->name() == n) sender = &candidate;
        for (const Obstacle& candidate : events_)
            if (candidate.object->name() == n) sender = &candidate;
        return sender;
    }

    /// A runner sent back must land before the obstacle that hit it, or the
    /// knock-back is a shortcut.
    bool beforeItsObstacle(std::size_t k) {
        const Obstacle* sender = senderOf(k);
        const auto span = sender ? spanOf(*sender, kContact) : std::nullopt;
        if (!span || session_.respawnPos[k] < span->first) return true;
        level_.fault(sender->object, "respawn point " + std::to_string(k + 1) + " (respawnPos[" + std::to_string(k) +
                                         "] = " + number(session_.respawnPos[k]) +
                                         ") does not lie before its obstacle, which reaches the lanes from course "
                                         "position " + number(span->first) +
                                         ": a runner it hits is put ahead of it; move respawnPos[" +
                                         std::to_string(k) + "] below " + number(span->first));
        return false;
    }

    void reportRespawn(std::size_t k, const Obstacle& o) {
        const Obstacle* senderObstacle = senderOf(k);
        const engine::Object* sender = senderObstacle ? senderObstacle->object : nullptr;
        const std::string n = std::to_string(k + 1);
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
            if (!o.knocksBack || o.motion.plan.kind == ObstacleMotion::Kind::Once) continue;  // a drop rests after it
            std::string blocked;
            for (const Lane& lane : lanes_)
                if (!passable(o, lane)) blocked += (blocked.empty() ? "\"" : ", \"") + lane.runner->name() + "\"";
            if (blocked.empty()) continue;
            level_.fault(o.object, std::string("obstacle leaves no gap in the lane of runner ") + blocked +
                                       ": a runner that stops before it and waits is hit all the same; " +
                                       (o.motion.stands()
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

    /// A runner that sets off from fromT at `start` and runs on at its lane's
    /// speeds (a zone's where there is one): does it get past toT untouched?
    bool runsThrough(const Obstacle& o, const Lane& lane, double fromT, double toT, double start) const {
        const double length = lane.path->length();
        const double duration = (toT - fromT) * length / lane.slowestBetween(fromT, toT);
        const double step = std::max(kRunStep, duration / kMostRunSteps);
        double t = fromT;
        for (double s = 0.0;; s += step) {
            if (t > toT) return true;
            if (Obstacle::any(o.at(start + s), lane.bodyAt(t).grown(kContact))) return false;
            t += lane.speedAt(t) * step / length;
        }
    }

    // --- restart resonance: a runner that never stops, put back again and again

    /// A runner put back at a respawn point that runs on without stopping
    /// meets the obstacle in front of it at some moment of the obstacle's
    /// cycle. When the run there and the knock-back wait bring it back at a
    /// moment that hits it again, it is sent back on every pass, for good.
    void checkRestartLoops() {
        const std::vector<const Obstacle*> all = knockBackObstacles();
        for (std::size_t k : placedRespawns_) {
            const Obstacle* sender = senderOf(k);
            if (sender == nullptr || !sender->motion.repeats()) continue;
            const double from = session_.respawnPos[k];
            const auto loop = loopingLanes(*sender, from, all);
            if (!loop.runners.empty()) {
                level_.warn(sender->object, restartLoopMessage(k, *sender, loop, all));
                continue;
            }
            if (level_.mostRepeatedHits() > 0) warnRepeatedHits(k, *sender, from, all);
        }
    }

    /// The stricter form a made level is held to: no moment of the cycle at
    /// which a runner that never stops is put back leads to more than
    /// mostRepeatedHits() more hits by the same obstacle in a row, loop or
    /// no loop. A real runner's timing wanders a little from the model's, so
    /// a long chain of hits is as good as a loop to it.
    void warnRepeatedHits(std::size_t k, const Obstacle& o, double from, const std::vector<const Obstacle*>& all) {
        const auto span = spanOf(o, kContact);
        if (!span) return;
        for (const Lane& lane : lanes_) {
            const int hits = longestHitChain(momentsOf(o, lane, from, span->second, all).next);
            if (hits <= level_.mostRepeatedHits()) continue;
            level_.warn(o.object, "a runner put back at respawn point " + std::to_string(k + 1) + " (respawnPos[" +
                                      std::to_string(k) + "] = " + number(session_.respawnPos[k]) +
                                      ") that runs on without stopping can be hit by this obstacle " +
                                      std::to_string(hits) + " times in a row (runner \"" + lane.runner->name() +
                                      "\"); move the respawn point or change the obstacle's speed");
            return;
        }
    }

    /// The most hits in a row from any moment of the graph (a cycle counts as endless).
    static int longestHitChain(const std::vector<std::size_t>& next) {
        const std::size_t n = next.size();
        std::vector<int> hits(n, -1);  // -1 not yet known, -2 on the walk under way
        constexpr int kEndless = 1 << 20;
        for (std::size_t m = 0; m < n; ++m) {
            std::vector<std::size_t> walk;
            std::size_t at = m;
            while (at < n && hits[at] == -1) {
                hits[at] = -2;
                walk.push_back(at);
                at = next[at];
            }
            int tail = at >= n ? 0 : hits[at] == -2 ? kEndless : hits[at];
            for (auto w = walk.rbegin(); w != walk.rend(); ++w) hits[*w] = tail = std::min(kEndless, tail + 1);
        }
        return n == 0 ? 0 : *std::max_element(hits.begin(), hits.end());
    }

    struct Loop {
        std::string runners;       // the lanes where it loops, named by their runners
        double runSeconds = 0.0;   // from the respawn point to the hit, on the loop
    };

    Loop loopingLanes(const Obstacle& o, double from, const std::vector<const Obstacle*>& all) const {
        Loop loop;
        const auto span = spanOf(o, kContact);
        if (!span) return loop;
        for (const Lane& lane : lanes_)
            if (const auto seconds = loopsIn(o, lane, from, span->second, all)) {
                loop.runners += (loop.runners.empty() ? "\"" : ", \"") + lane.runner->name() + "\"";
                loop.runSeconds = *seconds;
            }
        return loop;
    }

    /// The moments of the obstacle's cycle at which a runner is put back are
    /// told apart to kWaitStep: each leads to the moment of the next put-back
    /// (when this obstacle hits the runner) or to none (it gets past, or
    /// another obstacle hits it first). A moment that comes round again is a
    /// loop when it holds the runner: the moments beside it lead into it too,
    /// so a runner put back a little early or late is caught all the same (a
    /// loop that only an exact moment keeps is lost to the first frame's
    /// jitter). The seconds of the run on the loop are returned.
    std::optional<double> loopsIn(const Obstacle& o, const Lane& lane, double from, double past,
                                  const std::vector<const Obstacle*>& all) const {
        const auto [next, run] = momentsOf(o, lane, from, past, all);
        const std::size_t moments = next.size();
        constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
        // A cycle in the graph of moments: walk each path once.
        std::vector<char> seen(moments, 0);  // 0 not yet, 1 on the walk under way, 2 done
        for (std::size_t m = 0; m < moments; ++m) {
            std::vector<std::size_t> walk;
            std::size_t at = m;
            while (at != kNone && seen[at] == 0) {
                seen[at] = 1;
                walk.push_back(at);
                at = next[at];
            }
            if (at != kNone && seen[at] == 1 && holds(next, at)) return run[at];
            for (std::size_t w : walk) seen[w] = 2;
        }
        return std::nullopt;
    }

    /// The graph of the moments of the obstacle's cycle at which a runner is
    /// put back: each moment's next one (none when it gets past, or another
    /// obstacle hits it first) and the seconds of its run to the hit.
    struct Moments {
        std::vector<std::size_t> next;
        std::vector<double> run;
    };

    Moments momentsOf(const Obstacle& o, const Lane& lane, double from, double past,
                      const std::vector<const Obstacle*>& all) const {
        const double cycle = std::min(o.motion.cycle(), kLongestCycle);
        const auto moments = static_cast<std::size_t>(std::clamp(std::ceil(cycle / kWaitStep), 1.0, kMostStarts));
        const double width = cycle / static_cast<double>(moments);
        Moments graph{std::vector<std::size_t>(moments, std::numeric_limits<std::size_t>::max()),
                      std::vector<double>(moments, 0.0)};
        const std::vector<RunStep> steps = runSteps(lane, from, past);  // the same run from every moment
        for (std::size_t m = 0; m < moments; ++m) {
            const double start = static_cast<double>(m) * width;
            const auto hit = firstHit(steps, start, all);
            if (!hit || hit->first != &o) continue;
            const double back = std::fmod(start + hit->second + RunnerPace::kRespawnWait, cycle);
            graph.next[m] = static_cast<std::size_t>(std::llround(back / width)) % moments;
            graph.run[m] = hit->second;
        }
        return graph;
    }

    /// Do the moments beside each moment of the loop through `on` lead into it?
    static bool holds(const std::vector<std::size_t>& next, std::size_t on) {
        const std::size_t n = next.size();
        std::vector<char> loop(n, 0);
        for (std::size_t at = on; loop[at] == 0; at = next[at]) loop[at] = 1;
        for (std::size_t m = 0; m < n; ++m) {
            if (loop[m] == 0) continue;
            for (const std::size_t beside : {(m + 1) % n, (m + n - 1) % n}) {
                std::size_t at = beside;
                for (std::size_t steps = 0; steps < n && at < n && loop[at] == 0; ++steps) at = next[at];
                if (at >= n || loop[at] == 0) return false;
            }
        }
        return true;
    }

    /// One step of a runner's run: seconds since it set off, and its body there.
    struct RunStep {
        double seconds = 0.0;
        Box body;
    };

    /// The run of a runner setting off from course position `from` and running
    /// on until it is past `past`, step by step. Where the runner is does not
    /// depend on when it sets off, so one run serves every moment of a cycle.
    std::vector<RunStep> runSteps(const Lane& lane, double from, double past) const {
        std::vector<RunStep> steps;
        const double length = lane.path->length();
        const double duration = (past - from) * length / lane.slowestBetween(from, past);
        const double step = std::max(kRunStep, duration / kMostRunSteps);
        double t = from;
        for (double s = 0.0; t <= past; s += step) {
            steps.push_back({s, lane.bodyAt(t).grown(kContact)});
            t += lane.speedAt(t) * step / length;
        }
        return steps;
    }

    /// The first knock-back obstacle that meets a runner on `steps` that set
    /// off at time `start`, with the seconds it ran.
    std::optional<std::pair<const Obstacle*, double>> firstHit(const std::vector<RunStep>& steps, double start,
                                                               const std::vector<const Obstacle*>& all) const {
        ++runs_;
        for (const RunStep& step : steps)
            for (const Obstacle* o : all)
                if (o->reachBounds.overlaps(step.body) && Obstacle::any(o->at(start + step.seconds), step.body))
                    return std::make_pair(o, step.seconds);
        return std::nullopt;
    }

    std::string restartLoopMessage(std::size_t k, const Obstacle& o, const Loop& loop,
                                   const std::vector<const Obstacle*>& all) const {
        const std::string slot = "respawnPos[" + std::to_string(k) + "]";
        std::string message = "a runner put back at respawn point " + std::to_string(k + 1) + " (" + slot + " = " +
                              number(session_.respawnPos[k]) + ") that runs on without stopping is hit by this "
                              "obstacle on every pass (runner " + loop.runners + "): it gets there " +
                              number(loop.runSeconds) + " s after it is put back, and that run with the " +
                              number(RunnerPace::kRespawnWait) + " s knock-back wait brings it back at the same "
                              "moment of the obstacle's " + number(o.motion.cycle()) + " s cycle; ";
        if (const auto better = loopFreeRespawn(k, o, all))
            return message + "move " + slot + " to " + number(*better) + " or change the obstacle's speed";
        return message + "move " + slot + " or change the obstacle's speed";
    }

    /// The nearest course position before the respawn point, within one
    /// cycle's run, where the runner lands clear of every obstacle and no
    /// lane loops, there and one step further back (so that the advice holds
    /// when the real motion's timing differs a little from the model's).
    std::optional<double> loopFreeRespawn(std::size_t k, const Obstacle& o,
                                          const std::vector<const Obstacle*>& all) const {
        const double length = lanes_.front().path->length();
        const double reach = o.motion.cycle() * lanes_.front().speed / length;
        const double step = std::max(kLoopFreeStep / length, reach / kMostLoopFreeTries);
        bool previousFree = false;
        const std::size_t budget = runs_ + kMostSuggestionRuns;
        for (double at = session_.respawnPos[k] - step;
             at > 0.0 && at > session_.respawnPos[k] - reach && runs_ < budget; at -= step) {
            bool free = true;
            for (const Obstacle* other : all)
                for (const Lane& lane : lanes_)
                    free = free && !other->reaches(lane.bodyAt(at).grown(kRespawnClearance));
            free = free && loopingLanes(o, at, all).runners.empty();
            if (free && previousFree) return at + step;
            previousFree = free;
        }
        return std::nullopt;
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
    std::vector<std::size_t> placedRespawns_;  // respawn points on the course, before their obstacle
    mutable std::size_t runs_ = 0;              // runs tried by the restart resonance check
};

}  // namespace

bool knocksBack(std::string_view operation) noexcept { return operation == "LaserMethod"; }

void checkCourseDesign(LevelCheckContext& level, const gamemanager& session, const engine::Object& runners) {
    CourseDesign(level, session, runners).run();
}

}  // namespace race
