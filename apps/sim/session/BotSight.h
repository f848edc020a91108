#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "platform/core/Ref.h"

namespace engine {
class Collider;
class Object;
class World;
}  // namespace engine

namespace race_app {

/// A box in the world, by its centre and half sizes along the world axes.
struct WorldBox {
    glm::vec3 centre{0.0f};
    glm::vec3 half{0.0f};
};

/// The world box that holds a collider as it is placed now.
[[nodiscard]] WorldBox worldBoxOf(const engine::Collider& collider);
/// Whether two boxes overlap once each is grown by `margin` on every side.
[[nodiscard]] bool overlaps(const WorldBox& a, const WorldBox& b, float margin) noexcept;

/// What a bot has seen of one knock-back obstacle (a collider tagged
/// "enemy"): where it is, how it has been moving and how far it went.
struct ObstacleTrack {
    engine::Ref<engine::Collider> collider;
    WorldBox box;                 ///< as last seen
    glm::vec3 velocity{0.0f};     ///< world units a second, from the last two sightings
    glm::vec3 low{0.0f};          ///< the least centre seen on each axis
    glm::vec3 high{0.0f};         ///< the greatest centre seen on each axis
    glm::bvec3 turnedLow{false};  ///< it was seen to turn back at `low` on this axis
    glm::bvec3 turnedHigh{false}; ///< it was seen to turn back at `high` on this axis
    double seenAt = -1.0;         ///< game time of the last sighting
    bool inView = false;          ///< seen in the latest look
};

/// What the race camera shows a player of the knock-back obstacles: the
/// colliders tagged "enemy" inside the active camera's view (ahead, and
/// coming in from the sides), tracked from look to look. The bot judges
/// their motion from these sightings alone; it never reads an obstacle's
/// own fields.
class BotSight {
public:
    /// Looks through the camera at game time `now`.
    void look(engine::World& world, double now);
    [[nodiscard]] const std::vector<ObstacleTrack>& tracks() const noexcept { return tracks_; }
    /// Where the box of a track will be `ahead` seconds after it was last
    /// seen, carrying `foresight` (0..1) of its watched motion forward and
    /// turning it back where it was seen to turn back.
    [[nodiscard]] static WorldBox predict(const ObstacleTrack& track, double ahead, double foresight);

private:
    void refreshObstacles(engine::World& world);
    void see(ObstacleTrack& track, const WorldBox& box, double now);

    std::vector<ObstacleTrack> tracks_;
    double listedAt_ = -1.0;
};

}  // namespace race_app
