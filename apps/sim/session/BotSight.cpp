/*
 * Keeps what the bot knows of the obstacles tagged "enemy", one track per collider. Each look
 * projects their world boxes through the main camera and feeds those in view to see(), which
 * derives velocity, range and turning points from successive sightings. An obstacle out of view
 * keeps its last box and time, and predict() carries it on from there. BotPlayer calls look()
 * first in a frame and then reads the tracks; a relisting replaces them, so pointers to tracks
 * must not be kept across looks.
 */
#include "apps/sim/session/BotSight.h"
#include "apps/sim/session/SceneWalk.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/physics/ShapeDef.h"
#include "platform/render/Camera.h"

namespace race_app {

namespace {

// The list of obstacles is walked again this often (seconds of game time):
// an obstacle may be switched on, or a body tagged "enemy", during a round.
constexpr double kRelistEvery = 0.5;
// A phone held upright: the view is taller than wide.
constexpr float kViewAspect = 9.0f / 16.0f;
// Below this speed (units a second) an axis counts as standing still, so
// that a standing obstacle's rounding is not taken for turning back.
constexpr float kMoving = 0.2f;

// Half extents of the axis-aligned box around a rotated one: each local axis adds its absolute
// share. A half of (1, 1, 1) turned 45 degrees about y becomes about (1.41, 1, 1.41).
glm::vec3 halfOfRotated(const glm::quat& rotation, glm::vec3 half) {
    const glm::mat3 axes = glm::mat3_cast(rotation);
    glm::vec3 out(0.0f);
    for (int i = 0; i < 3; ++i) out += glm::abs(axes[i]) * half[i];
    return out;
}

// Tests the eight corners, the bits of `corner` choosing the signs, and then the centre. One point
// in front of the camera and within the sides of the view is enough; depth limits are not checked.
bool inView(const glm::mat4& viewProjection, const WorldBox& box) {
    for (int corner = 0; corner < 9; ++corner) {
        glm::vec3 p = box.centre;
        if (corner < 8)
            p += glm::vec3(corner & 1 ? box.half.x : -box.half.x, corner & 2 ? box.half.y : -box.half.y,
                           corner & 4 ? box.half.z : -box.half.z);
        const glm::vec4 clip = viewProjection * glm::vec4(p, 1.0f);
        if (clip.w > 0.0f && std::abs(clip.x) <= clip.w && std::abs(clip.y) <= clip.w) return true;
    }
    return false;
}

/// Folds a predicted coordinate back at the ends where the obstacle was seen
/// to turn, the way a shuttle turns; past an end not seen yet it goes on.
float turnBack(float value, float low, float high, bool atLow, bool atHigh) {
    // With ends 0 and 4 both seen, 9 folds to -1 and then to 1. The cap of four bounds the work
    // when the range is tiny beside the distance moved.
    for (int fold = 0; fold < 4; ++fold) {
        if (atHigh && value > high) value = 2.0f * high - value;
        else if (atLow && value < low) value = 2.0f * low - value;
        else break;
    }
    return value;
}

}  // namespace

WorldBox worldBoxOf(const engine::Collider& collider) {
    const engine::Object& object = collider.object();
    const engine::physics::ShapeDef shape = collider.shapeDef(object.lossyScale());
    WorldBox box;
    box.centre = glm::vec3(object.localToWorld() * glm::vec4(collider.center(), 1.0f));
    switch (shape.type) {
        case engine::physics::ShapeType::Box: box.half = halfOfRotated(object.rotation(), shape.halfExtents); break;
        case engine::physics::ShapeType::Sphere: box.half = glm::vec3(shape.radius); break;
        case engine::physics::ShapeType::Capsule:
            // The core segment runs along local y and turns with the object; the radius then adds
            // equally on every axis.
            box.half = halfOfRotated(object.rotation(), glm::vec3(0.0f, shape.halfHeight, 0.0f)) +
                       glm::vec3(shape.radius);
            break;
    }
    return box;
}

bool overlaps(const WorldBox& a, const WorldBox& b, float margin) noexcept {
    // Each box grows by the margin on every side, hence twice the margin per axis. Boxes that only
    // touch do not overlap.
    const glm::vec3 gap = glm::abs(a.centre - b.centre) - a.half - b.half - glm::vec3(2.0f * margin);
    return gap.x < 0.0f && gap.y < 0.0f && gap.z < 0.0f;
}

void BotSight::refreshObstacles(engine::World& world) {
    std::vector<ObstacleTrack> listed;
    forEachObject(world, [&](engine::Object& object) {
        if (!object.compareTag("enemy")) return;
        for (engine::Collider* collider : object.getComponents<engine::Collider>()) {
            // A collider already listed keeps its track, so its watched motion survives the
            // relisting; one no longer found is dropped with its track.
            const auto known = std::find_if(tracks_.begin(), tracks_.end(),
                                            [&](const ObstacleTrack& t) { return t.collider.get() == collider; });
            if (known != tracks_.end()) {
                listed.push_back(*known);
            } else {
                ObstacleTrack track;
                track.collider = collider;
                listed.push_back(track);
            }
        }
    });
    tracks_ = std::move(listed);
}

void BotSight::see(ObstacleTrack& track, const WorldBox& box, double now) {
    if (track.seenAt < 0.0) {
        track.low = track.high = box.centre;
    } else if (now > track.seenAt) {
        // The mean velocity since the last sighting, which may lie many frames back. A second look
        // at the same time skips this, as it would divide by zero.
        const glm::vec3 velocity = (box.centre - track.box.centre) / static_cast<float>(now - track.seenAt);
        // Must run before the old velocity is overwritten: a change from +2 to -2 marks the high
        // end as turned, the reverse the low end.
        for (int axis = 0; axis < 3; ++axis)
            if (std::abs(velocity[axis]) > kMoving && std::abs(track.velocity[axis]) > kMoving &&
                (velocity[axis] > 0.0f) != (track.velocity[axis] > 0.0f))
                (velocity[axis] < 0.0f ? track.turnedHigh : track.turnedLow)[axis] = true;
        track.velocity = velocity;
        track.low = glm::min(track.low, box.centre);
        track.high = glm::max(track.high, box.centre);
    }
    track.box = box;
    track.seenAt = now;
}

void BotSight::look(engine::World& world, double now) {
    if (listedAt_ < 0.0 || now - listedAt_ >= kRelistEvery) {
        refreshObstacles(world);
        listedAt_ = now;
    }
    const engine::Camera* camera = engine::Camera::main(world);
    const glm::mat4 viewProjection =
        camera != nullptr ? camera->projectionMatrix(kViewAspect) * camera->viewMatrix() : glm::mat4(0.0f);
    for (ObstacleTrack& track : tracks_) {
        track.inView = false;
        const engine::Collider* collider = track.collider.get();
        // Checked at every look because the list can be up to kRelistEvery old: the collider may
        // since have gone, been switched off or lost its tag.
        if (camera == nullptr || collider == nullptr || !collider->object().activeInHierarchy() ||
            !collider->enabled() || !collider->object().compareTag("enemy"))
            continue;
        const WorldBox box = worldBoxOf(*collider);
        if (!inView(viewProjection, box)) continue;
        see(track, box, now);
        track.inView = true;
    }
}

WorldBox BotSight::predict(const ObstacleTrack& track, double ahead, double foresight) {
    WorldBox box = track.box;
    // `ahead` counts from the last sighting, not from now. Foresight scales it: at 2 units a
    // second, 0.5 s ahead with foresight 0.5 moves the box 0.5 units, and foresight 0 leaves it
    // where it was seen.
    const float carried = static_cast<float>(ahead * foresight);
    for (int axis = 0; axis < 3; ++axis) {
        const float moved = box.centre[axis] + track.velocity[axis] * carried;
        box.centre[axis] =
            turnBack(moved, track.low[axis], track.high[axis], track.turnedLow[axis], track.turnedHigh[axis]);
    }
    return box;
}

}  // namespace race_app
