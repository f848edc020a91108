/*
 * Collects one round's trace from two inputs: knockedBack(), called through the world's
 * KnockBackWatch service, and afterFrame(), which keeps the player's furthest position. Both call
 * findCourse() until it succeeds, since it supplies the runner count, the player and the obstacle
 * positions. trace() works on a copy and derives the reached obstacles there, so asking in
 * mid-round changes nothing.
 */
#include "apps/sim/session/RoundTally.h"

#include <algorithm>

#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/spline/SplineFollower.h"
#include "race/ObstacleNumber.h"
#include "race/gamemanager.h"

namespace race_app {

namespace {

const engine::SplineFollower* followerOf(const engine::Object& runner) {
    return runner.getComponent<engine::SplineFollower>();
}

/// Every object of the scene, inactive ones too (an obstacle may be switched
/// on later in the round).
template <class Visit>
void forEachObject(const engine::World& world, Visit visit) {
    // An explicit stack, filled in reverse so that roots and children are visited in their own
    // order, parents first.
    std::vector<engine::Object*> open(world.roots().rbegin(), world.roots().rend());
    while (!open.empty()) {
        engine::Object* object = open.back();
        open.pop_back();
        visit(*object);
        for (auto it = object->children().rbegin(); it != object->children().rend(); ++it) open.push_back(*it);
    }
}

}  // namespace

RoundTally::RoundTally(engine::World& world) : world_(world) {
    // The world gets a plain pointer that the destructor clears, so the world must outlive the
    // tally.
    world_.setService<race::KnockBackWatch>(this);
}

RoundTally::~RoundTally() { world_.setService<race::KnockBackWatch>(nullptr); }

void RoundTally::findCourse() {
    const race::gamemanager* session = race::gamemanager::Instance.get();
    // found_ stays false here, so the next event or frame tries again.
    if (session == nullptr || !session->Particpants || session->Particpants->childCount() == 0) return;
    found_ = true;
    trace_.runners = static_cast<int>(session->Particpants->childCount());
    player_ = session->Particpants->child(0);
    const engine::SplineFollower* follower = followerOf(*player_);
    const engine::SplinePath* path =
        follower != nullptr && follower->course ? follower->course->path() : nullptr;
    // found_ is already set: without a path the obstacle map stays empty and the search is not
    // repeated.
    if (path == nullptr) return;
    // An obstacle is every object named with a number of the respawn table;
    // one made of several parts starts where its first part is.
    const auto count = static_cast<int>(session->respawnPos.size());
    forEachObject(world_, [&](const engine::Object& object) {
        const auto number = race::obstacleNumber(object.name());
        if (!number || *number < 1 || *number > count) return;
        const double at = path->nearest(object.position());
        // try_emplace leaves an existing entry alone, so the smaller start is merged in below:
        // parts at 40 and 35 give 35.
        auto [entry, added] = trace_.obstacles.try_emplace(*number, at);
        if (!added) entry->second = std::min(entry->second, at);
    });
}

double RoundTally::progressOf(const engine::Object& runner) const {
    const engine::SplineFollower* follower = followerOf(runner);
    return follower != nullptr ? follower->position() : 0.0;
}

void RoundTally::knockedBack(const engine::Object& runner, const engine::Object& obstacle) {
    if (!found_) findCourse();
    KnockBackEvent event;
    event.player = player_.get() == &runner;
    event.obstacle = race::obstacleNumber(obstacle.name()).value_or(0);
    event.position = progressOf(runner);
    trace_.knockBacks.push_back(event);
}

void RoundTally::afterFrame() {
    if (!found_) findCourse();
    if (!player_) return;
    // The maximum survives a knock-back that moves the player backwards.
    trace_.progress = std::max(trace_.progress, progressOf(*player_));
}

RoundTrace RoundTally::trace() const {
    RoundTrace trace = trace_;
    if (player_) trace.player = player_->name();
    // Reached: the player got as far as the obstacle, or it sent the player back.
    for (const auto& [number, at] : trace.obstacles) {
        // Progress is sampled once a frame, so a hit counts by itself: an obstacle at 50 that hit
        // the player is reached even if the best sample was 48.
        const bool hit = std::any_of(trace.knockBacks.begin(), trace.knockBacks.end(),
                                     [n = number](const KnockBackEvent& e) { return e.player && e.obstacle == n; });
        if (hit || trace.progress >= at) trace.reached.push_back(number);
    }
    return trace;
}

}  // namespace race_app
