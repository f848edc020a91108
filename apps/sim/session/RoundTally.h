#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/core/Ref.h"
#include "race/KnockBackWatch.h"

namespace engine {
class Object;
class SplineFollower;
class World;
}  // namespace engine

namespace race_app {

/// One knock-back of a round: who, by which obstacle, where on the course.
struct KnockBackEvent {
    bool player = false;   ///< the player's runner (else an AI runner)
    std::string runner;    ///< the runner's name (an AI runner's is the one it drew)
    int obstacle = 0;      ///< the obstacle number; 0 for an obstacle named otherwise
    std::string kind;      ///< the obstacle's behaviour ("stickObs", "glovesObs", ...), "" if none
    std::string path;      ///< the object path of the object that hit
    double position = 0.0; ///< the runner's course position when it was hit
};

/// What a round showed of its course beyond its report.
struct RoundTrace {
    int runners = 0;                   ///< runners under the participants root at the start
    std::string player;                ///< the player's runner's name (as the finish logs it)
    double progress = 0.0;             ///< the player's furthest course position
    std::map<int, double> obstacles;   ///< obstacle number: course position where it starts
    std::vector<int> reached;          ///< obstacle numbers the player reached, ascending
    std::vector<KnockBackEvent> knockBacks;  ///< in the order they happened
};

/// Watches a round for the balance report: every knock-back (as the
/// world's knock-back watch, for the time it lives) and the player's
/// progress after each frame. It only reads the world, so a round plays the
/// same watched or not.
class RoundTally final : public race::KnockBackWatch {
public:
    explicit RoundTally(engine::World& world);
    ~RoundTally() override;
    RoundTally(const RoundTally&) = delete;
    RoundTally& operator=(const RoundTally&) = delete;

    void knockedBack(const engine::Object& runner, const engine::Object& obstacle) override;
    /// Checked after each frame.
    void afterFrame();
    /// The round so far.
    [[nodiscard]] RoundTrace trace() const;

private:
    void findCourse();
    [[nodiscard]] double progressOf(const engine::Object& runner) const;

    engine::World& world_;
    engine::Ref<engine::Object> player_;  // found with the course
    bool found_ = false;
    RoundTrace trace_;
};

}  // namespace race_app
