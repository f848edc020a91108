#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Ref.h"

namespace race {
class AudioManager;
class canvasmanager;
class gamemanager;
}  // namespace race
namespace monetisation {
class FirebaseManager;
class GoogleAdMobController;
class Integration;
class LevelStats;
}  // namespace monetisation
namespace extras {
class materialmanager;
}

namespace race_app {

/// Lets a second world play on a thread whose game is in the middle of a
/// round (the page's, while a ghost is worked out): the game's singletons
/// and round state belong to the thread, so while the scope lives they start
/// as a fresh program's, and when it ends the thread's own come back as they
/// were. The second world must be gone before the scope ends. The remote
/// document's fetcher is left alone (its singleton is its own): with the
/// thread's fetcher alive, the second world's removes itself at creation,
/// as a later copy of a persistent object does, and fetches nothing.
class GameStaticsScope {
public:
    GameStaticsScope();
    ~GameStaticsScope();
    GameStaticsScope(const GameStaticsScope&) = delete;
    GameStaticsScope& operator=(const GameStaticsScope&) = delete;

    /// How many scopes of this thread are open: what is made inside one
    /// belongs to the second world (a RoundReport listens to its own world's
    /// log lines only, since the log's sinks are the thread's).
    [[nodiscard]] static int depth() noexcept;

private:
    engine::Ref<race::gamemanager> session_;
    engine::Ref<race::canvasmanager> hud_;
    engine::Ref<race::AudioManager> audio_;
    engine::Ref<monetisation::GoogleAdMobController> ads_;
    engine::Ref<monetisation::FirebaseManager> analytics_;
    engine::Ref<monetisation::Integration> attribution_;
    engine::Ref<monetisation::LevelStats> stats_;
    engine::Ref<extras::materialmanager> theme_;
    bool levelRepeat_ = false;
    std::int32_t destroyObject_ = 0;
    std::int32_t killedno_ = 0;
    std::vector<std::string> runnerNames_;
};

}  // namespace race_app
