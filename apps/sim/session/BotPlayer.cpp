#include "apps/sim/session/BotPlayer.h"

#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/RigidBody.h"
#include "platform/ui/Button.h"
#include "race/gamemanager.h"
#include "race/playerForce.h"
#include "race/playerScript.h"

namespace race_app {

namespace {
// The bot's draws are its own: the world's random sequence stays the game's.
constexpr std::uint64_t kBotStream = 0x9e3779b97f4a7c15ULL;
// Form of a round: a chance of mistakes from none to this.
constexpr float kWorstForm = 0.8f;
// A dawdle is considered once a second, at a quarter of the mistake chance.
constexpr double kDawdleEvery = 1.0;
constexpr float kDawdleShare = 0.25f;
constexpr const char* kStartButton = "Canvas/MenuPanel/StartButton";
}  // namespace

BotPlayer::BotPlayer(std::uint64_t seed) : random_(seed ^ kBotStream) {
    mistakeChance_ = random_.range(0.0f, kWorstForm);
}

void BotPlayer::beforeFrame(engine::World& world) {
    if (!startPressed_) pressStart(world);
    const race::gamemanager* session = race::gamemanager::Instance.get();
    engine::Object* runner =
        session != nullptr && session->Particpants ? session->Particpants->child(0) : nullptr;
    if (runner == nullptr || !session->gameStart) return;
    touch(world, wantsToHold(world, *runner));
}

void BotPlayer::pressStart(engine::World& world) {
    if (world.time().realTime < kStartAt) return;
    startPressed_ = true;
    engine::Object* target = world.find(kStartButton);
    // A repeated round has no menu: the race starts by itself.
    if (auto* button = target ? target->getComponent<engine::Button>() : nullptr) button->click();
}

bool BotPlayer::wantsToHold(engine::World& world, engine::Object& runner) {
    const double now = world.time().time;
    const auto* finish = runner.getComponent<race::playerForce>();
    if (finish != nullptr && finish->enabled()) return true;  // the push arena: push on
    if (inSlowStretch(runner)) {
        if (!inSlowStretch_) {
            inSlowStretch_ = true;
            if (random_.value() < mistakeChance_) slipUntil_ = now + 0.2;
        }
        // Letting go here makes the runner fall; a slip does just that.
        return now >= slipUntil_;
    }
    inSlowStretch_ = false;
    const bool ahead = obstacleAhead(world, runner);
    if (ahead && !seeingObstacle_) ignoringObstacle_ = random_.value() < mistakeChance_;
    seeingObstacle_ = ahead;
    if (ahead) return ignoringObstacle_;
    return !dawdling(now);
}

bool BotPlayer::inSlowStretch(const engine::Object& runner) const {
    const auto* course = runner.getComponent<race::playerScript>();
    return course != nullptr && course->pushBack;
}

bool BotPlayer::obstacleAhead(engine::World& world, const engine::Object& runner) const {
    auto* physics = world.service<engine::PhysicsSystem>();
    if (physics == nullptr) return false;
    const glm::vec3 forward = runner.forward();
    const glm::vec3 eye = runner.position() + glm::vec3(0.0f, 1.0f, 0.0f) + forward * 0.6f;
    const auto seen = physics->raycast(eye, forward, kLookAhead, runner.getComponent<engine::RigidBody>());
    return seen && seen->collider != nullptr && seen->collider->object().compareTag("enemy");
}

bool BotPlayer::dawdling(double now) {
    if (now >= nextDawdleCheck_) {
        nextDawdleCheck_ = now + kDawdleEvery;
        if (random_.value() < mistakeChance_ * kDawdleShare)
            dawdleUntil_ = now + static_cast<double>(random_.range(0.5f, 1.5f));
    }
    return now < dawdleUntil_;
}

void BotPlayer::touch(engine::World& world, bool hold) {
    if (hold == holding_) return;
    holding_ = hold;
    world.input().push({hold ? engine::TouchEvent::Kind::Down : engine::TouchEvent::Kind::Up});
}

}  // namespace race_app
