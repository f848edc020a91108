/*
 * Drives the player's runner frame by frame from the held or released screen. Zone events and
 * triggers switch state flags such as swim, crawl and ladder, which onFrame turns into animation
 * and runRules into movement. An obstacle hit suspends the controls through dontMove and hit,
 * stores a respawn position and starts a timed sequence that puts the runner back and frees the
 * controls again. Once the finish places are taken, the race-over check stops the runner and
 * leaves endgame set for the following frame to act on.
 */
#include "race/playerScript.h"

#include <charconv>

#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/device/Device.h"
#include "platform/physics/Collider.h"
#include "race/ObstacleNumber.h"
#include "race/canvasmanager.h"
#include "race/gamemanager.h"

namespace race {

using engine::Log;

// --- engine calls -------------------------------------------------------------------

void playerScript::onStart() {
    rb = object().getComponent<engine::RigidBody>();
    splineFollower = object().getComponent<engine::SplineFollower>();
    setFollowing(false);
    if (engine::Object* model = object().child(0)) playerAnim = model->getComponent<engine::Animator>();
    smokeEffect = object().child(1);
    showSmoke(false);
}

// endOfRace runs before raceOverCheck, so the endgame flag raised in one frame is acted on in the
// next. When raceOverCheck returns true, runRules is skipped, and a held screen cannot set the
// runner going again.
void playerScript::onFrame() {
    const engine::Input& touch = input();
    if (swim) {
        if (touch.pressed()) {
            setFlag("stay", false);
        } else if (touch.released()) {
            setFlag("stay", true);
        }
    }
    if (crouch) {
        if (touch.held()) {
            setFlag("crouch", false);
        } else if (touch.released()) {
            setFlag("crouch", true);
        }
    }
    if (crawl) {
        if (touch.held()) {
            setAnimating(true);
        } else if (touch.released()) {
            setAnimating(false);
        }
    }
    // LadderExit leaves the "ladder" animation flag on and relies on this line to drop it in the
    // next frame.
    if (!ladder) setFlag("ladder", false);
    if (ladder) {
        if (touch.pressed()) {
            setAnimating(true);
            showSmoke(false);
        } else if (touch.released()) {
            setAnimating(false);
        }
    }
    endOfRace();
    if (raceOverCheck()) return;
    runRules();
}

bool playerScript::endOfRace() {
    if (!endgame) return false;
    gamemanager* session = gamemanager::Instance.get();
    if (session) session->dontmove = true;
    dontMove = true;
    setFlag("loose", true);
    endgame = false;
    // Clearing the repeat state makes the next scene load count as a fresh start of the level, not
    // a repeated round.
    gamemanager::levelRepeat = false;
    gamemanager::killedno = 0;
    if (session && session->aS) session->aS->setEnabled(true);
    return true;
}

bool playerScript::raceOverCheck() {
    gamemanager* session = gamemanager::Instance.get();
    if (session == nullptr || !session->Particpants) return false;
    // A player who has qualified (the win move plays) has not lost when the
    // others take the last places after them: without this the fail panel
    // would cover the win and the level could never advance.
    if (session->rotate) return false;
    // The child count includes runners marked out or removed from the list this round.
    const auto runners = static_cast<std::int32_t>(session->Particpants->childCount());
    // With 5 runners there are 4 places: at winPos 3 the race goes on, at 4 it is over for a
    // player who has not qualified.
    if (session->winPos < runners - 1) return false;
    canvasmanager* hud = canvasmanager::Instance.get();
    if (!endgame && hud && hud->failPanel) hud->failPanel->setActive(true);
    if (hud && hud->uIPanel) hud->uIPanel->setActive(false);
    endgame = true;
    setFollowing(false);
    showSmoke(false);
    return true;
}

void playerScript::runRules() {
    gamemanager* session = gamemanager::Instance.get();
    if (session == nullptr || !session->gameStart) return;
    if (session->dontmove) {
        showSmoke(false);
        setFlag("run", false);
        setFollowing(false);
        return;
    }
    const engine::Input& touch = input();
    // This test has to come before the dontMove return: SlowDown sets both pushBack and dontMove,
    // so further down a release would never cause the fall. Clearing pushBack limits it to one
    // fall per slow-down stretch.
    if (pushBack && touch.released()) {
        setFlag("die", true);
        if (rb) rb->addImpulse({0.0f, 0.0f, -15.0f});
        Log::write("Died!!");
        pushBack = false;
        startSequence(RespawnDistance());
    }
    if (dontMove) return;
    if (touch.released()) {
        showSmoke(false);
        setFollowing(false);
        setFlag("run", false);
    } else if (touch.held()) {
        if (!crawl && !ladder && !swim) showSmoke(true);
        setFollowing(true);
        setFlag("run", true);
    }
}

void playerScript::onTriggerEnter(engine::Collider& other) {
    if (gamemanager::Instance && gamemanager::Instance->dontmove) return;
    engine::Object& zone = other.object();
    if (zone.compareTag("enemy")) {
        // While hit is set, further enemy contacts are ignored, so a runner lying against an
        // obstacle does not start a second respawn sequence.
        if (!hit) knockBack(zone);
    } else if (zone.compareTag("swim")) {
        enterWater();
    } else if (zone.compareTag("run")) {
        leaveWater();
    }
}

// --- knock-back and respawn -----------------------------------------------------------

void playerScript::knockBack(engine::Object& obstacle) {
    if (auto* device = world().service<engine::Device>()) device->vibrate();
    if (canvasmanager::Instance && canvasmanager::Instance->aS)
        canvasmanager::Instance->aS->setEnabled(true);
    showSmoke(false);
    if (ladder) {
        // A release on the ladder or in the crawl may have paused the animation, so it is switched
        // on again for the knock-back to be seen.
        setAnimating(true);
        Log::write("ladderGotHit");
        setFlag("ladder", false);
        setFlag("ladderdie", true);
        setSpeed(kRunSpeed);
        if (splineFollower) splineFollower->applyYaw = true;
        ladder = false;
    }
    if (crawl) {
        crawl = false;
        setAnimating(true);
        setFlag("crawl", false);
        setFlag("push", true);
        setSpeed(kRunSpeed);
    }
    if (crouch) {
        crouch = false;
        setFlag("crouch", false);
        setFlag("restart", true);
        setFlag("up", false);
    }
    hit = true;
    if (jump) {
        // `jump` itself stays set until the jump's exit event.
        setFlag("push", true);
        setFlag("jump", false);
        setSpeed(kRunSpeed);
    } else {
        // swim is left set on purpose for respawn(), which reads it after the wait to undo the
        // water state and clear "die".
        setFlag(swim ? "die" : "push", true);
    }
    dontMove = true;
    takeRespawnPoint(obstacle);
    setFollowing(false);
    startSequence(respawn());
}

// Setting hit here also keeps onTriggerEnter from adding a knock-back of its own until respawn()
// clears it.
void playerScript::LaserMethod(engine::Object& obstacle) {
    dontMove = true;
    showSmoke(false);
    hit = true;
    setFlag("push", true);
    setFlag("ladder", false);
    takeRespawnPoint(obstacle);
    setFollowing(false);
    startSequence(respawn());
    ladder = false;
}

void playerScript::takeRespawnPoint(engine::Object& obstacle) {
    tellKnockBack(obstacle);
    countname = obstacle.name();
    const auto* session = gamemanager::Instance.get();
    const std::vector<double> table = session ? std::vector<double>(session->respawnPos) : std::vector<double>{};
    // The follower's position is read now, at the moment of the hit, and the result is kept in
    // respawnCount until the wait in respawn() is over.
    respawnCount = respawnPositionFor(countname, table,
                                      splineFollower ? splineFollower->position() : 0.0);
}

engine::Sequence playerScript::respawn() {
    co_await engine::waitSeconds(kRespawnWait);
    if (canvasmanager::Instance && canvasmanager::Instance->aS)
        canvasmanager::Instance->aS->setEnabled(false);
    // The branch depends on the state after the wait, not at the hit. knockBack has already
    // cleared crouch, while LaserMethod leaves it set for the second branch to undo.
    if (swim) {
        setHeightOffset(orgOffset);
        setSpeed(kRunSpeed);
        setFlag("die", false);
        setFlag("run", false);
        setFlag("swim", false);
        swim = false;
    } else if (crouch) {
        setFlag("restart", true);
        setFlag("run", false);
        setFlag("push", false);
        crouch = false;
    } else {
        setAnimating(true);
        setFlag("run", false);
        setFlag("push", false);
        setFlag("ladderdie", false);
    }
    placeAt(respawnCount);
    Log::write(obstacleNumberText(countname));
    dontMove = false;
    hit = false;
}

// Movement stays suspended during the wait because dontMove is still set from SlowDown. Afterwards
// the sequence undoes that stretch: the backward impulse is cancelled by zeroing the velocity, and
// the running speed and the animator's 1.5 rate return to normal.
engine::Sequence playerScript::RespawnDistance() {
    setFollowing(false);
    co_await engine::waitSeconds(2.3);
    dontMove = false;
    if (rb) rb->setVelocity(glm::vec3(0.0f));
    setSpeed(kRunSpeed);
    if (playerAnim) playerAnim->setSpeed(1.0f);
    setFlag("die", false);
    setFlag("run", false);
    // A fall costs 4 % of the course; near the start the runner goes back to 0.
    if (splineFollower) placeAt(splineFollower->position() - 0.04);
}

// --- zones ----------------------------------------------------------------------------

// The speeds the zone entry points below set (tests/race/runner_pace_test.cpp
// calls each of them and compares).
std::optional<float> playerScript::speedAfter(std::string_view operation) const {
    // Keep this table in step with the methods below. LadderStart, CrouchStartMethod and
    // CrouchEndMethod have no entry because they set no speed.
    static constexpr Speeds kSpeeds[] = {
        {"CrawlEnter", kCrawlSpeed}, {"CrawlExit", kRunSpeed},      {"LadderExit", kRunSpeed},
        {"SlowDown", kCrawlSpeed},   {"SpeedUp", kRunSpeed},        {"JumpMethod", kJumpSpeed},
        {"JumpExitMethod", kRunSpeed},
    };
    return speedIn(kSpeeds, operation);
}

std::optional<float> playerScript::speedInZone(std::string_view tag) const {
    static constexpr Speeds kSpeeds[] = {{"swim", kSwimSpeed}, {"run", kRunSpeed}};
    return speedIn(kSpeeds, tag);
}

void playerScript::enterWater() {
    swim = true;
    setFlag("swim", true);
    setSpeed(kSwimSpeed);
    // With the default offsets the runner sinks from 6.02 to 5.52, and leaveWater or respawn()
    // lifts it back.
    setHeightOffset(changeOffset);
}

void playerScript::leaveWater() {
    swim = false;
    setFlag("swim", false);
    setSpeed(kRunSpeed);
    setHeightOffset(orgOffset);
}

void playerScript::CrawlEnter() {
    crawl = true;
    setFlag("crawl", true);
    setSpeed(kCrawlSpeed);
}

void playerScript::CrawlExit() {
    crawl = false;
    setFlag("crawl", false);
    setSpeed(kRunSpeed);
}

void playerScript::LadderStart() {
    ladder = true;
    // Yaw from the course stays off for the whole climb, so each way off the ladder that should
    // turn the runner again has to restore it, as LadderExit and knockBack do.
    if (splineFollower) splineFollower->applyYaw = false;
    setFlag("ladder", true);
}

void playerScript::LadderExit() {
    ladder = false;
    Log::write("ladderExecute");
    setSpeed(kRunSpeed);
    if (splineFollower) splineFollower->applyYaw = true;
    setFlag("up", true);
}

void playerScript::SlowDown() {
    setSpeed(kCrawlSpeed);
    pushBack = true;
    if (playerAnim) playerAnim->setSpeed(1.5f);
    dontMove = true;
}

void playerScript::SpeedUp() {
    if (playerAnim) playerAnim->setSpeed(1.0f);
    pushBack = false;
    setSpeed(kRunSpeed);
    dontMove = false;
}

void playerScript::CrouchStartMethod() {
    setFlag("restart", false);
    crouch = true;
}

void playerScript::CrouchEndMethod() {
    setFlag("restart", true);
    crouch = false;
}

void playerScript::JumpMethod() {
    if (rb) rb->addImpulse({0.0f, 15.0f, 0.0f});
    setSpeed(kJumpSpeed);
    // Following is forced on and dontMove set, so letting go in mid-air does not stop the runner.
    // JumpExitMethod turns both off, and a screen still held starts the run again through
    // runRules.
    setFollowing(true);
    dontMove = true;
    jump = true;
}

void playerScript::JumpExitMethod() {
    setSpeed(kRunSpeed);
    setFollowing(false);
    dontMove = false;
    jump = false;
}


}  // namespace race
