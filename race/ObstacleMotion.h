#pragma once

#include <functional>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace race {

/// Where a moving obstacle's object is at one moment: world position and rotation.
struct ObstaclePose {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

/// How a behaviour moves its object once its motion has settled into its
/// steady course, worked out from the behaviour's own fields and constants.
/// Colliders on the object (and on its children) ride along with it.
struct ObstacleMotion {
    enum class Kind {
        Still,       ///< stands where the scene puts it
        Repeating,   ///< repeats every `seconds`, without end
        Once,        ///< moves for `seconds` when set off, then rests where it started (a drop)
        AnyHeading,  ///< turns about `axis` to face something else: any heading, at any time
    };

    Kind kind = Kind::Still;
    double seconds = 0.0;        ///< Repeating: one cycle; Once: the whole motion
    float fastestTravel = 0.0f;  ///< the most it travels in a second (units)
    float fastestTurn = 0.0f;    ///< the most it turns in a second (degrees)
    glm::vec3 axis{0.0f, 1.0f, 0.0f};  ///< AnyHeading: the world axis it turns about
    /// The pose `seconds` into the motion: Repeating takes any time (one
    /// cycle after another), Once 0 to `seconds`. Empty for Still and AnyHeading.
    std::function<ObstaclePose(double seconds)> poseAt;

    /// The times, 0 to `seconds` in order, at which to take the poses so that
    /// between two of them nothing `arm` units from the moving object travels
    /// more than `travel` units nor turns more than `turnDegrees`; at most
    /// about `mostPoses` of them. Empty unless the motion has poses.
    [[nodiscard]] std::vector<double> sampleTimes(float arm, float travel, float turnDegrees,
                                                  double mostPoses) const;

    [[nodiscard]] static ObstacleMotion still();
    /// Round a closed loop of points: leg i runs from points[i] to
    /// points[i + 1] (the last back to the first) at speeds[i], turned as `rotation`.
    [[nodiscard]] static ObstacleMotion loop(std::vector<glm::vec3> points, std::vector<float> speeds,
                                             glm::quat rotation);
    /// A steady turn about a world axis through `pose.position`.
    [[nodiscard]] static ObstacleMotion spin(ObstaclePose pose, glm::vec3 axis, float degreesPerSecond);
    /// Once from `from` to `to` at `speedThere` and back at `speedBack`.
    [[nodiscard]] static ObstacleMotion thereAndBack(ObstaclePose from, glm::vec3 to, float speedThere,
                                                     float speedBack);
    [[nodiscard]] static ObstacleMotion anyHeading(glm::vec3 axis);
};

/// A behaviour that moves an obstacle. The level checks ask it where its
/// object goes instead of keeping copies of its speeds, as the HUD reaches
/// the AI runners through Eliminable: the obstacles build on the race flow,
/// not the race flow on them. It is read from a loaded scene, before any
/// frame: the motion comes from the fields and the references as the level
/// file sets them.
class MovingObstacle {
public:
    [[nodiscard]] virtual ObstacleMotion motion() const = 0;

protected:
    MovingObstacle() = default;
    MovingObstacle(const MovingObstacle&) = default;
    MovingObstacle& operator=(const MovingObstacle&) = default;
    ~MovingObstacle() = default;
};

}  // namespace race
