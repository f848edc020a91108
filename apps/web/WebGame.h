#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "apps/sim/HeadlessScript.h"
#include "apps/sim/session/GameSession.h"
#include "apps/sim/session/RoundReport.h"
#include "apps/web/DomHudSink.h"
#include "apps/web/FixedStepClock.h"
#include "apps/web/FrameStats.h"
#include "apps/web/GhostRace.h"
#include "apps/web/HudView.h"
#include "apps/web/InputRecorder.h"
#include "apps/web/PoseInterpolator.h"
#include "apps/web/PortalPacing.h"
#include "apps/web/Renderer.h"
#include "apps/web/RoundSummary.h"
#include "apps/web/SoundCues.h"
#include "apps/web/ThemeChoice.h"
#include "platform/net/WebHttpClient.h"

namespace race_web {

/// The game in a browser page: the shared game session on the levels packed
/// with the page, stepped at the headless program's fixed frame time (as
/// many steps an animation frame as real time asks), drawn between the last
/// two steps, its HUD mirrored to the DOM, and the page's events fed in.
///
/// The page's address may ask for a seed ("?seed=7") and replay an input
/// script of the headless program ("&replay=...", "&steps=N" to stop after
/// N steps); what the player does is recorded in that form (stateJson's
/// "input"), with the round's report as `race play --report json` prints it.
///
/// A challenge link ("?ghost=RECORD", made by the results card's "Challenge
/// a friend") opens the record's level with its seed and races its run as
/// the ghost; the results then say who won. The player's own progress is
/// kept: after the challenge the game goes on at the player's stored level.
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
    /// The address's parameter that carries a challenge's run record.
    static constexpr const char* kChallengeParameter = "ghost";

    /// The seed from the page's address, or a new one.
    WebGame();

    /// Opens the boot scene and starts drawing. Returns an error message.
    [[nodiscard]] std::optional<std::string> start();
    /// One animation frame: the fixed steps the real time since the last one
    /// asks for, then a picture.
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
    /// The menu's ghost control; kept in the settings store.
    void setGhostsShown(bool shown);
    /// The fail panel's offer: a rewarded ad, then the lost round again.
    void secondChance();
    /// The results card's offer: shares a link that challenges a friend to beat this round.
    void challengeFriend();
    bool click(int element);
    void typed(int element, std::string_view text) { hud_.typed(element, text); }

    /// The state tests and the figures read: scene, game time, pause, frame counts
    /// and the game logic's frame time, as JSON.
    [[nodiscard]] std::string stateJson();

private:
    [[nodiscard]] std::optional<std::string> openGame();
    [[nodiscard]] bool openChallenge(std::string& notice);
    void keepOwnProgress();
    /// The page's control among the shown panel's: its label (empty: none)
    /// and what the page does when it is clicked.
    struct PageOffer {
        std::string label;
        std::string action;
    };
    [[nodiscard]] PageOffer offer() const;
    void readReplay();
    void step();
    void afterSteps();
    void draw();
    [[nodiscard]] std::optional<Renderer::Ghost> ghostFigure() const;
    void openFirstLevelIfBootIsEmpty();
    [[nodiscard]] MeterRanking ranking() const;
    void attachDevice();
    void showAds();
    void adShowing(bool showing);
    void followGameplay();
    void showPageParts();
    void playSound();
    void forwardShares();
    [[nodiscard]] HudRoles roles() const;
    [[nodiscard]] bool raceRunning() const;
    void followRound();
    void replayRound();
    [[nodiscard]] bool secondChanceOffered() const;
    [[nodiscard]] std::vector<std::string> resultLines() const;

    engine::WebHttpClient http_;  ///< before the session: it outlives the world that uses it
    std::uint64_t seed_;  ///< the page's seed: the session's, and each recorded round's
    race_app::GameSession session_;
    Renderer renderer_;
    DomHudSink sink_;
    HudView hud_{sink_};
    FrameStats logic_;
    FixedStepClock clock_;
    PoseInterpolator poses_;
    /// Frames since the steps a frame ran last changed (0, 1, 2 ... a frame);
    /// blending is for a display whose frames do not each run the same steps.
    int steadyFrames_ = 0;
    int lastSteps_ = -1;
    InputRecorder recorder_;
    std::optional<race_app::HeadlessScript> replay_;  ///< the address's input, played instead of the player's
    long long stepLimit_ = -1;  ///< the address's "steps": stepping stops there (-1: never)
    std::optional<race_app::RoundReport> report_;
    double lastFrame_ = -1.0;
    long long frames_ = 0;  ///< steps of the world
    long long pictures_ = 0;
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
    int ownLevel_ = 1;  ///< the player's stored level, where the game goes on after a challenge
    RoundSummary summary_;
    ThemeChoice theme_{session_.settings()};
    GhostRace ghosts_{session_.settings(), kLevelsFolder, seed_};
    bool holding_ = false;
    bool quit_ = false;
    bool shownFirstFrame_ = false;
    int adOverlay_ = -1;  ///< the page's overlay of the ad on screen, -1: none
    bool adShowing_ = false;  ///< a full-screen ad is up: the game stands still and is silent
    PortalPacing pacing_;
    bool gameplay_ = false;   ///< what the portal was last told
    bool racing_ = false;     ///< a race ran at the last frame
    bool bannerShown_ = false;
};

}  // namespace race_web
