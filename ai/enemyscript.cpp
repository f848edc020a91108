/*
 * Drives a computer-controlled runner through a round. Each frame, onFrame settles whether the
 * runner may run, tests for a lost round, and then casts a ray whose result starts or halts the
 * follower through pathClear and obstacleAhead. Triggers and course events set the state flags
 * (swim, ladder, crawl, crouch, jump), which decide the animator flags and speeds the other
 * methods touch. A trigger hit suspends this loop with dontMove and wait until the respawn
 * sequence clears them. Once over is set, nothing here clears it.
 */
#include "ai/enemyscript.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsSystem.h"
#include "race/ObstacleNumber.h"
#include "race/gamemanager.h"

namespace ai {

using engine::Log;
using race::gamemanager;

// --- engine calls -------------------------------------------------------------------

void enemyscript::onStart() {
    takeName();
    // The lookups fix the child order: the model with the animator comes first, the dust effect
    // second.
    if (engine::Object* model = object().child(0)) aiAnim = model->getComponent<engine::Animator>();
    sF = object().getComponent<engine::SplineFollower>();
    setFollowing(false);
    smokeEffect = object().child(1);
    showSmoke(false);
    rb = object().getComponent<engine::RigidBody>();
}

// A name the session already kept for this object wins, so nothing is drawn from the list a second
// time.
void enemyscript::takeName() {
    gamemanager* session = gamemanager::Instance.get();
    if (session == nullptr) return;
    if (const std::string* kept = session->keptName(object())) {
        object().setName(*kept);
        return;
    }
    std::vector<std::string>& names = session->randomNames;
    // The draw is over the first nine entries; a level with fewer left draws
    // from those it has, and one with none keeps the runner's scene name.
    const int drawn = std::min(kNameDraw, static_cast<int>(names.size()));
    if (drawn == 0) {
        Log::error("AI runner \"" + object().name() + "\" keeps its name: randomNames has no entry left");
        return;
    }
    // A copy, because the erase below shifts the entries. If the text is listed twice, one of the
    // two stays in the list for a later runner.
    const std::string name = names[static_cast<std::size_t>(random().range(0, drawn))];
    object().setName(name);
    names.erase(std::find(names.begin(), names.end(), name));
    session->keepName(object());
}

// dontMove is tested before the loss, so a runner that is knocked back or jumping loses only after
// that state ends.
void enemyscript::onFrame() {
    if (dontMove) {
        if (!jump) setFollowing(false);
        return;
    }
    if (over) return;
    // Tested before gameStart and wait, so a request to lose also takes effect before the start
    // and during a random stop.
    if (lostStateTest()) return;
    const gamemanager* session = gamemanager::Instance.get();
    if (session == nullptr || !session->gameStart) return;
    if (!start) {
        start = true;
        setFollowing(true);
        setFlag("run", false);
    }
    if (wait) return;
    lookAhead();
}

bool enemyscript::lostStateTest() {
    const gamemanager* session = gamemanager::Instance.get();
    // With four entries in playerList the places count as taken from winPos 3 on. The cast comes
    // before the subtraction to keep it signed.
    const bool placesTaken =
        session != nullptr &&
        session->winPos >= static_cast<std::int32_t>(session->playerList.size()) - 1;
    if (!placesTaken && !loose) return false;
    over = true;
    setFollowing(false);
    showSmoke(false);
    setFlag("loose", true);
    // A static member, so a later loser overwrites the index stored here.
    gamemanager::destroyObject = object().siblingIndex();
    Log::write(std::to_string(gamemanager::destroyObject));
    return true;
}

// The runner turns only about the vertical: on a ramp its forward would run
// into the ground ahead (or over the obstacles), so the ray leans with the
// course. A ladder's face is no ramp: there the ray stays level.
glm::vec3 enemyscript::lookDirection() const {
    const glm::vec3 level = object().forward();
    const engine::SplineFollower* f = sF.get();
    if (f == nullptr || !f->course || f->course->path() == nullptr) return level;
    const glm::vec3 tangent = f->courseFrame().forward;
    // For a unit tangent, 0.7 is a slope of about 44 degrees. Past this test both horizontal parts
    // are non-zero, so the normalize below has a length to divide by.
    if (std::abs(tangent.y) > 0.7f || glm::dot(glm::vec2(tangent.x, tangent.z), glm::vec2(level.x, level.z)) <= 0.0f)
        return level;
    // Heading from the runner, slope from the course: facing (0, 0, 1) on a tangent of (0, 0.6,
    // 0.8) gives (0, 0.6, 0.8).
    return glm::normalize(glm::vec3(level.x, 0.0f, level.z) * glm::length(glm::vec2(tangent.x, tangent.z)) +
                          glm::vec3(0.0f, tangent.y, 0.0f));
}

void enemyscript::lookAhead() {
    auto* physics = world().service<engine::PhysicsSystem>();
    if (physics == nullptr) return;
    const glm::vec3 origin = rayPos ? rayPos->position() : object().position();
    const auto seen = physics->raycast(origin, lookDirection(), kLookAhead, rb.get());
    if (!seen) {
        pathClear();
    } else if (seen->collider != nullptr && seen->collider->object().compareTag("enemy")) {
        obstacleAhead();
    }
    // Anything else in front (a runner, a wall) changes nothing this tick.
}

// Undoes obstacleAhead, and also gets the runner going again after JumpExitMethod or a respawn on
// land, which leave the follower halted.
void enemyscript::pathClear() {
    if (crouch) setFlag("crouch", false);
    if (swim) {
        setFlag("stay", false);
    } else if (ladder || crawl) {
        setAnimating(true);
    } else {
        setFlag("up", false);
        setFlag("run", true);
    }
    setFollowing(true);
    if (!(crawl && ladder)) showSmoke(true);
}

void enemyscript::obstacleAhead() {
    if (crouch) setFlag("crouch", true);
    if (swim) {
        setFlag("stay", true);
    } else if (ladder || crawl) {
        setAnimating(false);
    } else {
        setFlag("run", false);
    }
    showSmoke(false);
    setFollowing(false);
}

void enemyscript::onTriggerEnter(engine::Collider& other) {
    engine::Object& zone = other.object();
    // While hit is set, a further obstacle starts no second respawn; the zone tags below still
    // count.
    if (zone.compareTag("enemy") && !hit) knockBack(zone);
    if (zone.compareTag("swim")) enterWater();
    if (zone.compareTag("run")) leaveWater();
}

// --- knock-back and respawn -----------------------------------------------------------

void enemyscript::knockBack(engine::Object& obstacle) {
    // Without these two, the next clear ray would start the follower again before the respawn.
    dontMove = true;
    wait = true;
    setFlag("run", false);
    showSmoke(false);
    hit = true;
    // Ladder and crawl end before the reaction is chosen, because obstacleAhead may have stopped
    // the animation that now has to play.
    if (ladder) {
        setAnimating(true);
        setFlag("ladder", false);
        setFlag("ladderdie", true);
        setSpeed(kRunSpeed);
        if (sF) sF->applyYaw = true;
        ladder = false;
    }
    if (crawl) {
        crawl = false;
        setAnimating(true);
        setFlag("crawl", false);
        setFlag("push", true);
    }
    // Jump goes before swim, and swim before crouch: a swimmer that is also crouching gets "die"
    // and keeps its crouch flag.
    if (jump) {
        // `jump` itself stays set until the jump's exit event.
        setFlag("push", true);
        setFlag("jump", false);
        setSpeed(kSlowRunSpeed);
    } else if (swim || !crouch) {
        setFlag("die", true);
    } else {
        setFlag("restart", true);
        setFlag("run", false);
        setFlag("push", false);
        crouch = false;
    }
    takeRespawnPoint(obstacle);
    setFollowing(false);
    startSequence(respawn());
}

void enemyscript::LaserMethod(engine::Object& other) {
    showSmoke(false);
    // Keeps an "enemy" trigger from starting a second knock-back during the wait.
    hit = true;
    setFlag("die", true);
    takeRespawnPoint(other);
    setFollowing(false);
    startSequence(respawn());
}

void enemyscript::takeRespawnPoint(engine::Object& obstacle) {
    tellKnockBack(obstacle);
    countname = obstacle.name();
    const gamemanager* session = gamemanager::Instance.get();
    const std::vector<double> table = session ? std::vector<double>(session->respawnPos) : std::vector<double>{};
    // A name that is no obstacle number of the table is logged as a level
    // fault and the runner respawns where it was hit, as the player does.
    respawnCount = race::respawnPositionFor(countname, table, sF ? sF->position() : 0.0);
}

// Nothing after the wait suspends, so the flags, the new place and the release of the halts all
// change in one step. The release comes last.
engine::Sequence enemyscript::respawn() {
    co_await engine::waitSeconds(kRespawnWait);
    // A swimmer comes back as a land runner, and the next "swim" zone turns swimming on again.
    // Only this branch restarts the follower itself.
    if (swim) {
        setHeightOffset(orgOffset);
        setSpeed(kRunSpeed);
        setFlag("die", false);
        setFlag("run", false);
        setFlag("swim", false);
        swim = false;
        setFollowing(true);
    } else if (crouch) {
        crouch = false;
        setFlag("restart", true);
        setFlag("run", false);
        setFlag("push", false);
    } else {
        setFlag("ladderdie", false);
        setFlag("run", false);
        setFlag("push", false);
        setFlag("die", false);
    }
    placeAt(respawnCount);
    Log::write(race::obstacleNumberText(countname));
    hit = false;
    wait = false;
    dontMove = false;
}

engine::Sequence enemyscript::RandomStop() {
    setFollowing(false);
    // Keeps onFrame from reaching the look-ahead, which would end the stop as soon as the ray is
    // clear.
    wait = true;
    setFlag("run", false);
    showSmoke(false);
    co_await engine::waitSeconds(random().range(1.0f, 2.5f));
    wait = false;
    // A runner that lost during the stop stays where it stopped: starting it
    // again would send a runner that is out of the round on to the finish.
    if (over) co_return;
    setFollowing(true);
    setFlag("run", true);
    showSmoke(true);
}

// --- zones ----------------------------------------------------------------------------

// The speeds the scene-bound operations below set (tests/race/runner_pace_test.cpp
// calls each of them and compares).
std::optional<float> enemyscript::speedAfter(std::string_view operation) const {
    // Operations that set no course speed, such as LadderStart and the crouch pair, have no entry.
    // A speed changed in a method must change here too.
    static constexpr Speeds kSpeeds[] = {
        {"LadderExit", kRunSpeed},        {"animSpeed", kCrawlSpeed},   {"animSlow", kSlowRunSpeed},
        {"CrawlMethodStart", kCrawlSpeed}, {"CrawlMethodEnd", kRunSpeed}, {"JumpMethod", kJumpSpeed},
        {"JumpExitMethod", kSlowRunSpeed},
    };
    return speedIn(kSpeeds, operation);
}

std::optional<float> enemyscript::speedInZone(std::string_view tag) const {
    static constexpr Speeds kSpeeds[] = {{"swim", kSwimSpeed}, {"run", kRunSpeed}};
    return speedIn(kSpeeds, tag);
}

void enemyscript::enterWater() {
    swim = true;
    setFlag("swim", true);
    setSpeed(kSwimSpeed);
    setHeightOffset(startOffset);
}

// Runs at each "run" zone, swimming or not, so it also brings a slowed runner back to kRunSpeed.
void enemyscript::leaveWater() {
    swim = false;
    setFlag("swim", false);
    setSpeed(kRunSpeed);
    setHeightOffset(orgOffset);
}

void enemyscript::LadderStart() {
    ladder = true;
    if (sF) sF->applyYaw = false;
    setFlag("ladder", true);
}

// Restarts the animation that obstacleAhead may have stopped on the ladder. "up" stays on until
// pathClear clears it.
void enemyscript::LadderExit() {
    setAnimating(true);
    ladder = false;
    setFlag("up", true);
    setFlag("ladderdie", false);
    setFlag("ladder", false);
    setSpeed(kRunSpeed);
    if (sF) sF->applyYaw = true;
}

void enemyscript::animSpeed() {
    if (aiAnim) aiAnim->setSpeed(1.5f);
    setSpeed(kCrawlSpeed);
}

void enemyscript::animSlow() {
    if (aiAnim) aiAnim->setSpeed(1.0f);
    setSpeed(kSlowRunSpeed);
}

// Sets the mode only; the "crouch" animator flag follows when obstacleAhead sees something to duck
// for.
void enemyscript::CrouchStartMethod() {
    setFlag("restart", false);
    crouch = true;
}

void enemyscript::CrouchEndMethod() {
    setFlag("restart", true);
    crouch = false;
}

void enemyscript::CrawlMethodStart() {
    setFlag("crawl", true);
    showSmoke(false);
    crawl = true;
    setSpeed(kCrawlSpeed);
}

void enemyscript::CrawlMethodEnd() {
    setFlag("crawl", false);
    showSmoke(false);
    crawl = false;
    setSpeed(kRunSpeed);
}

// dontMove takes out the look-ahead, so an obstacle cannot halt the runner in mid-jump, while jump
// makes onFrame leave the follower running. JumpExitMethod clears both.
void enemyscript::JumpMethod() {
    if (rb) rb->addImpulse({0.0f, 15.0f, 0.0f});
    setSpeed(kJumpSpeed);
    setFollowing(true);
    dontMove = true;
    jump = true;
}

void enemyscript::JumpExitMethod() {
    setSpeed(kSlowRunSpeed);
    setFollowing(false);
    dontMove = false;
    jump = false;
}


}  // namespace ai
