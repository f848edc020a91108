#include "apps/sim/session/BotPlayer.h"

#include <algorithm>

#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/spline/SplineCourse.h"
#include "platform/spline/SplineFollower.h"
#include "platform/ui/Button.h"
#include "race/gamemanager.h"
#include "race/playerForce.h"
#include "race/playerScript.h"

namespace race_app {

namespace {
// The bot's draws are its own: the world's random sequence stays the game's.
constexpr std::uint64_t kBotStream = 0x9e3779b97f4a7c15ULL;
// The path ahead is judged at this step of running time (seconds).
constexpr double kJudgeStep = 0.05;
// Obstacles farther than this beyond the stretch it can run in the look
// ahead (metres) cannot meet the runner there.
constexpr float kReachSlack = 8.0f;
// An obstacle out of view is kept in mind this long (seconds) from its last
// sighting: one that has passed above the top of the view is still there.
constexpr double kMemory = 1.0;
// A slip in a slow-down stretch lets go for this long (seconds).
constexpr double kSlipSeconds = 0.2;

/// The runner's body: the first solid collider on it or under it (the model carries it).
/// Asked every frame: the components are read in place, without a list of them.
const engine::Collider* bodyOf(const engine::Object& runner) {
    for (const auto& component : runner.components()) {
        if (!component->alive()) continue;
        if (const auto* collider = component->as<engine::Collider>(); collider != nullptr && !collider->isTrigger)
            return collider;
    }
    for (const engine::Object* child : runner.children())
        if (const engine::Collider* found = bodyOf(*child)) return found;
    return nullptr;
}
}  // namespace

BotPlayer::BotPlayer(std::uint64_t seed, const BotSkill& skill) : skill_(skill), random_(seed ^ kBotStream) {
    startAt_ = static_cast<double>(
        random_.range(static_cast<float>(skill_.startEarliest), static_cast<float>(skill_.startLatest)));
}

void BotPlayer::beforeFrame(engine::World& world) {
    if (!startPressed_) pressStart(world);
    const race::gamemanager* session = race::gamemanager::Instance.get();
    engine::Object* runner =
        session != nullptr && session->Particpants ? session->Particpants->child(0) : nullptr;
    if (runner == nullptr || !session->gameStart) return;
    if (skill_.holdsForGood) {
        touch(world, true);
        return;
    }
    const double now = world.time().time;
    sight_.look(world, now);
    decide(wantsToHold(*runner, now), now);
    actOnDue(world, now);
}

void BotPlayer::pressStart(engine::World& world) {
    if (world.time().realTime < startAt_) return;
    startPressed_ = true;
    engine::Object* target = world.find(kStartButtonPath);
    // A repeated round has no menu: the race starts by itself.
    if (auto* button = target ? target->getComponent<engine::Button>() : nullptr) button->click();
}

bool BotPlayer::wantsToHold(const engine::Object& runner, double now) {
    const auto* finish = runner.getComponent<race::playerForce>();
    if (finish != nullptr && finish->enabled()) return true;  // the push arena: push on
    const auto* course = runner.getComponent<race::playerScript>();
    if (course != nullptr && course->pushBack) return !slipping(now);  // letting go here is a fall
    inSlowStretch_ = false;
    return pathLooksClear(runner, now);
}

bool BotPlayer::slipping(double now) {
    if (!inSlowStretch_) {
        inSlowStretch_ = true;
        if (random_.value() < skill_.slipChance) slipUntil_ = now + kSlipSeconds;
    }
    return now < slipUntil_;
}

/// Runs the next look-ahead seconds in the mind: the runner along the
/// course at its speed, each obstacle it has in mind where the bot judges it
/// will be then. Holding is chosen when that run meets nothing with room to
/// spare; when neither running on nor standing still has room, the bot
/// judges again without the room and takes the one met later (or not at all).
bool BotPlayer::pathLooksClear(const engine::Object& runner, double now) const {
    const auto* follower = runner.getComponent<engine::SplineFollower>();
    const engine::Collider* body = bodyOf(runner);
    if (follower == nullptr || body == nullptr || !follower->course || follower->course->length() <= 0.0) return true;
    const WorldBox self = worldBoxOf(*body);
    const glm::vec3 bodyOffset = self.centre - runner.position();
    const double speed = follower->followSpeed;
    const double length = follower->course->length();
    const float reach = static_cast<float>(speed * skill_.lookAhead) + kReachSlack;
    std::vector<const ObstacleTrack*> near;
    for (const ObstacleTrack& track : sight_.tracks())
        if (track.seenAt >= 0.0 && now - track.seenAt <= kMemory &&
            glm::length(track.box.centre - self.centre) <= reach + glm::length(track.box.half))
            near.push_back(&track);
    if (near.empty()) return true;
    // Seconds until the runner would first meet an obstacle; -1 for never.
    const auto firstMeeting = [&](bool running, float margin) -> double {
        for (double ahead = 0.0; ahead <= skill_.lookAhead + 1e-9; ahead += kJudgeStep) {
            WorldBox box = self;
            if (running)
                box.centre = follower->evaluatePosition(std::min(1.0, follower->position() + speed * ahead / length)) +
                             bodyOffset;
            for (const ObstacleTrack* track : near)
                if (overlaps(box, BotSight::predict(*track, now - track->seenAt + ahead, skill_.foresight), margin))
                    return ahead;
        }
        return -1.0;
    };
    const auto margin = static_cast<float>(skill_.margin);
    if (firstMeeting(true, margin) < 0.0) return true;
    if (firstMeeting(false, margin) < 0.0) return false;
    const double running = firstMeeting(true, 0.0f);
    if (running < 0.0) return true;
    const double standing = firstMeeting(false, 0.0f);
    return standing >= 0.0 && standing < running;
}

/// A decision reaches the finger a reaction time later, a let-go or a press
/// later still by its own chance; decisions keep their order.
void BotPlayer::decide(bool hold, double now) {
    if (hold == decided_) return;
    decided_ = hold;
    const double jitter = hold ? skill_.pressJitter : skill_.releaseJitter;
    double due = now + skill_.reaction + (jitter > 0.0 ? static_cast<double>(random_.range(0.0f, float(jitter))) : 0.0);
    if (!pending_.empty()) due = std::max(due, pending_.back().due);
    pending_.push_back({due, hold});
}

void BotPlayer::actOnDue(engine::World& world, double now) {
    while (!pending_.empty() && pending_.front().due <= now + 1e-9) {
        touch(world, pending_.front().hold);
        pending_.pop_front();
    }
}

void BotPlayer::touch(engine::World& world, bool hold) {
    if (hold == holding_) return;
    holding_ = hold;
    world.input().push({hold ? engine::TouchEvent::Kind::Down : engine::TouchEvent::Kind::Up});
}

}  // namespace race_app
