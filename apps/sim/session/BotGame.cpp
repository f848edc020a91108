#include "apps/sim/session/BotGame.h"

#include <string_view>
#include <vector>

#include "apps/sim/session/BotPlayer.h"
#include "apps/sim/session/HeadlessFrame.h"
#include "platform/ads/SimulatedAdNetwork.h"
#include "platform/core/Object.h"
#include "platform/core/OperationBinding.h"
#include "platform/core/World.h"
#include "platform/ui/Button.h"
#include "race/canvasmanager.h"

namespace race_app {

namespace {

/// The control of a panel that a click on calls `operation`, if any.
engine::Button* controlFor(const engine::Ref<engine::Object>& panel, std::string_view operation) {
    if (!panel) return nullptr;
    std::vector<engine::Object*> open{panel.get()};
    while (!open.empty()) {
        engine::Object* object = open.back();
        open.pop_back();
        if (auto* button = object->getComponent<engine::Button>())
            for (const engine::OperationBinding& binding : button->onClick)
                if (binding.operation == operation) return button;
        for (engine::Object* child : object->children()) open.push_back(child);
    }
    return nullptr;
}

class Game {
public:
    Game(engine::World& world, engine::SimulatedAdNetwork& ads, const BotGameOptions& options)
        : world_(world), ads_(ads), options_(options) {}

    std::optional<std::string> play(std::vector<RoundResult>& rounds) {
        if (auto error = awaitLevel({})) return error;
        for (int round = 1; round <= options_.rounds; ++round) {
            const RoundResult result = playRound(round);
            rounds.push_back(result);
            if (result.outcome == "unfinished") break;
            // Also after the last round: a won level is stored by its next press.
            if (auto error = moveOn(result.outcome == "won")) return error;
        }
        return std::nullopt;
    }

private:
    void frame() { stepHeadlessFrame(world_, static_cast<float>(options_.frameTime)); }
    [[nodiscard]] long long framesFor(double seconds) const {
        return static_cast<long long>(seconds / options_.frameTime + 0.5);
    }

    RoundResult playRound(int round) {
        const int level = race::canvasmanager::Instance->levelNo;
        BotPlayer player(options_.seed + static_cast<std::uint64_t>(round - 1),
                         options_.skill != nullptr ? *options_.skill : defaultBotSkill());
        RoundReport report(world_, round);
        for (long long i = framesFor(options_.roundSeconds); i > 0 && !report.ended(); --i) {
            player.beforeFrame(world_);
            frame();
        }
        // The bot's finger leaves the screen with the round.
        world_.input().push({engine::TouchEvent::Kind::Up});
        RoundResult result = report.result();
        result.level = level;  // the level number, also when it plays on an earlier level's scene
        return result;
    }

    /// Presses the control the panel offers (next on the win panel, retry on
    /// the fail panel), watches the interstitial it brings, and waits for the
    /// level scene it loads.
    std::optional<std::string> moveOn(bool won) {
        race::canvasmanager& hud = *race::canvasmanager::Instance;
        const std::string_view operation = won ? "NextLevel" : "RetryMethod";
        engine::Button* control = controlFor(won ? hud.winPanel : hud.failPanel, operation);
        if (control == nullptr || !control->click())
            return "the " + std::string(won ? "win" : "fail") + " panel of level " + std::to_string(hud.levelNo) +
                   " offers no control for " + std::string(operation);
        return awaitLevel(race::canvasmanager::Instance);
    }

    /// Frames until a level scene other than `previous`'s is up, closing any
    /// interstitial once it has been watched for the viewing time.
    std::optional<std::string> awaitLevel(engine::Ref<race::canvasmanager> previous) {
        double watched = 0.0;
        const long long limit = framesFor(options_.loadSeconds + options_.viewingSeconds);
        for (long long i = 0; i < limit; ++i) {
            // The previous HUD dies with its scene: a live one is then the new one.
            if (race::canvasmanager::Instance && race::canvasmanager::Instance != previous) return std::nullopt;
            if (ads_.adOnScreen()) {
                if (watched >= options_.viewingSeconds) ads_.closeAd();
                watched += options_.frameTime;
            }
            frame();
        }
        return std::string("no level scene came up");
    }

    engine::World& world_;
    engine::SimulatedAdNetwork& ads_;
    const BotGameOptions& options_;
};

}  // namespace

std::optional<std::string> playBotGame(engine::World& world, engine::SimulatedAdNetwork& ads,
                                       const BotGameOptions& options, std::vector<RoundResult>& rounds) {
    return Game(world, ads, options).play(rounds);
}

}  // namespace race_app
