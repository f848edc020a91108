#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "apps/sim/session/GameSession.h"
#include "apps/web/DomHudSink.h"
#include "apps/web/FrameStats.h"
#include "apps/web/HudView.h"
#include "apps/web/Renderer.h"
#include "apps/web/RoundSummary.h"
#include "apps/web/SoundCues.h"
#include "platform/net/WebHttpClient.h"

namespace race_web {

/// The game in a browser page: the shared game session on the levels packed
/// with the page, driven one frame per animation frame, drawn by the
/// renderer, its HUD mirrored to the DOM, and the page's events fed in.
class WebGame {
public:
    /// The localStorage prefix of the game's settings; never changes between
    /// builds or addresses, so progress survives both.
    static constexpr const char* kSettingsPrefix = "race-game";
    /// Where the page's server has the remote configuration document, on the
    /// page's own origin (`race serve`).
    static constexpr const char* kRemoteDocumentPath = "/config/remote.json";
    /// Where the page's data file puts the levels.
    static constexpr const char* kLevelsFolder = "/levels";

    WebGame();

    /// Opens the boot scene and starts drawing. Returns an error message.
    [[nodiscard]] std::optional<std::string> start();
    /// One animation frame: a step of the world at the real time since the last one.
    void frame();

    // --- the page's events, between frames -------------------------------------------
    /// The primary pointer went down or up (CSS pixels from the top left).
    void pointer(bool down, float x, float y);
    /// The hold ends without a pointer up: a cancelled pointer, a lost focus.
    void releaseHold();
    /// The tab was hidden (true) or shown again: a hidden game is paused.
    void setHidden(bool hidden);
    /// The player's pause control: game time stands still and the hold ends.
    void setPaused(bool paused);
    /// The menu's sound control; kept in the settings store.
    void setMuted(bool muted);
    /// The fail panel's offer: a rewarded ad, then the lost round again.
    void secondChance();
    bool click(int element) { return hud_.click(element); }
    void typed(int element, std::string_view text) { hud_.typed(element, text); }

    /// The state tests and the figures read: scene, game time, pause, frame counts
    /// and the game logic's frame time, as JSON.
    [[nodiscard]] std::string stateJson();

private:
    void step(double realSeconds);
    void openFirstLevelIfBootIsEmpty();
    [[nodiscard]] MeterRanking ranking() const;
    void attachDevice();
    void showAds();
    void showPageParts();
    void playSound();
    void forwardShares();
    [[nodiscard]] HudRoles roles() const;
    [[nodiscard]] bool raceRunning() const;
    void followRound();
    void replayRound();
    [[nodiscard]] bool secondChanceOffered() const;

    engine::WebHttpClient http_;  ///< before the session: it outlives the world that uses it
    race_app::GameSession session_;
    Renderer renderer_;
    DomHudSink sink_;
    HudView hud_{sink_};
    FrameStats logic_;
    double lastFrame_ = -1.0;
    double renderMilliseconds_ = 0.0;
    long long frames_ = 0;
    bool hidden_ = false;
    bool paused_ = false;
    bool muted_ = false;
    bool hintDone_ = false;  ///< the player has run once: no more "hold to run"
    std::string pagePartsShown_;  ///< what the page was last told of its own parts
    SoundCues sound_;
    // The round state the current round was created with, for a second chance.
    const void* roundSession_ = nullptr;
    bool roundWasRepeat_ = false;
    int roundKilled_ = 0;
    int roundRemoved_ = 0;
    int replayKilled_ = -1;  ///< set while a second chance's round loads
    bool chanceUsed_ = false;
    bool rewardWatched_ = false;
    bool chanceGranted_ = false;  ///< the reward came: the round is replayed after this frame
    RoundSummary summary_;
    bool holding_ = false;
    bool quit_ = false;
    bool shownFirstFrame_ = false;
    int adOverlay_ = -1;  ///< the page's overlay of the ad on screen, -1: none
    bool bannerShown_ = false;
};

}  // namespace race_web
