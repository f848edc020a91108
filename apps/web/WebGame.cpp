#include "apps/web/WebGame.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include <nlohmann/json.hpp>

#include "apps/sim/session/BootServices.h"
#include "apps/sim/session/GhostLink.h"
#include "apps/sim/session/RecordPlayer.h"
#include "apps/web/CourseView.h"
#include "apps/web/Page.h"
#include "apps/web/WebOverlays.h"
#include "monetisation/GoogleAdMobController.h"
#include "platform/core/Log.h"
#include "platform/anim/Animator.h"
#include "platform/core/World.h"
#include "platform/device/AndroidCall.h"
#include "platform/settings/LocalStorageWebSettingsStore.h"
#include "race/CameraFollow.h"
#include "race/SliderScript.h"
#include "race/canvasmanager.h"
#include "race/gamemanager.h"

namespace race_web {

namespace {

/// The game's seed: the address's "seed" (a decimal number, as `race play
/// --seed` takes), or the clock's for a new game. A seed that is no such
/// number is refused with a notice rather than read in part.
std::uint64_t seedFromAddress() {
    const std::string text = page::urlParameter("seed");
    if (text.empty()) return static_cast<std::uint64_t>(page::wallClock());
    constexpr std::uint64_t kLargest = 1ULL << 62;
    std::uint64_t seed = 0;
    bool valid = text.size() <= 19;
    for (const char c : text) {
        if (c < '0' || c > '9') valid = false;
        if (valid) seed = seed * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (valid && seed <= kLargest) return seed;
    page::showNotice("The address's seed is not a whole number from 0 to 2^62: this race draws its own.");
    return static_cast<std::uint64_t>(page::wallClock());
}
/// Frames that each ran the same steps, after which the picture is no longer blended.
constexpr int kSteadyFrames = 60;
/// The interstitial's close control appears after this many seconds.
constexpr float kCloseAfterSeconds = 3.0f;
/// A rewarded ad runs this long before it has been watched.
constexpr float kRewardedSeconds = 5.0f;
/// Settings of the page itself, beside the game's own keys.
constexpr const char* kMutedKey = "SoundMuted";
constexpr const char* kHintDoneKey = "RunHintDone";
/// The build setting with the address where web players rate the game: the
/// phone build's store page means nothing in a browser.
constexpr const char* kWebRateKey = "webRateUrl";
constexpr const char* kStoreDetailsPath = "/store/apps/details?id=";
constexpr const char* kLevelsKey = "Levels";
/// The labels of the page's offer among the results' and the menu's controls.
constexpr const char* kSecondChanceLabel = "Second chance: watch an ad";
constexpr const char* kChallengeLabel = "Challenge a friend";
/// How far to the side of its line the ghost is drawn (world units).
constexpr float kGhostSide = 1.1f;

}  // namespace

WebGame::WebGame()
    : seed_(seedFromAddress()),
      session_({.settingsPath = kSettingsPrefix,
                .seed = seed_,
                .configUrl = page::origin() + kRemoteDocumentPath}) {}

std::optional<std::string> WebGame::start() {
    attachDevice();
    engine::World& world = session_.world();
    // The page's requests go through the browser, to its own origin.
    world.setService<engine::HttpClient>(&http_);
    if (!engine::LocalStorageWebSettingsStore::available())
        page::showNotice("This browser does not let the game store anything: your level, name and sound "
                         "setting will be forgotten when you leave.");
    muted_ = session_.settings().getInt(kMutedKey, 0) == 1;
    hintDone_ = session_.settings().getInt(kHintDoneKey, 0) == 1;
    page::setMuted(muted_);
    renderer_.setReducedMotion(page::prefersReducedMotion());
    if (auto error = openGame()) return error;
    if (!renderer_.start("#scene"))
        page::showNotice("This browser cannot show WebGL 2: the race runs, but without its 3D view.");
    // As `race play --report json` watches its run: from the first scene, with the boot services.
    if (auto error = race_app::addBootServices(world)) engine::Log::error(*error);
    report_.emplace(world, 1);
    readReplay();
    // A challenge's level scene is open already: its round is recorded and
    // raced from its first step, as a level that the boot scene opened is.
    if (ghosts_.hasPendingChallenge()) followRound();
    return std::nullopt;
}

// The boot scene, which opens the player's stored level; or a challenge
// link's level. A link that cannot be raced (another version, damaged, cut
// short, a level this build lacks) opens the game as usual with a notice.
std::optional<std::string> WebGame::openGame() {
    ownLevel_ = std::max(1, session_.settings().getInt(kLevelsKey, 1));
    std::string notice;
    if (openChallenge(notice)) return std::nullopt;
    if (!notice.empty()) page::showNotice(notice);
    return session_.open(kLevelsFolder, 0);
}

bool WebGame::openChallenge(std::string& notice) {
    const std::string link = page::urlParameter(kChallengeParameter);
    if (link.empty()) return false;
    // Played once: a reload opens the player's own game.
    page::forgetUrlParameter(kChallengeParameter);
    auto ghost = race_app::ghostFromLink(link, kLevelsFolder, {}, notice);
    if (!ghost) return false;
    if (auto error = race_app::openRaceAgainst(session_, kLevelsFolder, ghost->record())) {
        notice = "This challenge link cannot be raced (" + *error + "): the game opens as usual.";
        return false;
    }
    ghosts_.raceChallenge(std::move(*ghost));
    return true;
}

// "replay": an input script played instead of the player; "steps": the
// number of steps after which the world stands still, for reading the round.
// A script that does not parse is refused with its message; the page then plays as usual.
void WebGame::readReplay() {
    // "breaks": seconds of play between commercial breaks, for trying the
    // pacing out without playing for minutes (a whole number up to an hour).
    const std::string breaks = page::urlParameter("breaks");
    if (!breaks.empty()) {
        const auto seconds = engine::ScriptedInput::parseTime(breaks);
        if (seconds && *seconds <= 3600.0) pacing_ = PortalPacing(*seconds);
        else page::showNotice("The address's breaks is not a number of seconds up to 3600: breaks come as usual.");
    }
    const std::string steps = page::urlParameter("steps");
    if (!steps.empty()) {
        const auto count = engine::ScriptedInput::parseTime(steps);
        if (count && *count == static_cast<double>(static_cast<long long>(*count)) && *count <= 1e8)
            stepLimit_ = static_cast<long long>(*count);
        else
            page::showNotice("The address's steps is not a whole number of steps: the game does not stop.");
    }
    const std::string text = page::urlParameter("replay");
    if (text.empty()) return;
    std::string error;
    replay_ = race_app::HeadlessScript::parse(text, error);
    if (!replay_) {
        page::showNotice("The address's replay cannot be played (" + error + "): play it yourself.");
        return;
    }
    session_.world().input().setSource(replay_->touches());
}

void WebGame::attachDevice() {
    engine::DeviceHandlers handlers;
    handlers.vibrate = [] { page::vibrate(); };
    handlers.openUrl = [this](const std::string& url) {
        // The store's page of the phone build becomes the web build's rating page.
        const std::string store = "https://" + session_.config().get(engine::config_keys::kStoreHost) + kStoreDetailsPath;
        const std::string web = session_.config().get(kWebRateKey);
        if (url.rfind(store, 0) == 0 && engine::Device::isWebAddress(web)) {
            page::openUrl(web);
            return;
        }
        page::openUrl(url);
    };
    handlers.quit = [this] {
        quit_ = true;
        releaseHold();
        page::showGoodbye();
    };
    session_.device().setHandlers(std::move(handlers));
}

void WebGame::frame() {
    const double now = page::now();
    const double seconds = lastFrame_ < 0.0 ? FixedStepClock::kStepSeconds : (now - lastFrame_) / 1000.0;
    lastFrame_ = now;
    if (hidden_ || quit_ || paused_ || adShowing_) return;
    int steps = clock_.advance(seconds);
    if (stepLimit_ >= 0) steps = static_cast<int>(std::min<long long>(steps, stepLimit_ - frames_));
    // A display whose every frame runs the same whole steps (60 Hz: one, 30 Hz:
    // two) shows even motion as it is; blending costs a walk of every object a
    // step, so it runs only while the steps a frame vary (144 Hz, a frame late).
    steadyFrames_ = steps == lastSteps_ ? steadyFrames_ + 1 : 0;
    lastSteps_ = steps;
    if (steadyFrames_ == kSteadyFrames) poses_.clear();
    const double begin = page::now();
    for (int i = 0; i < steps; ++i) step();
    if (steps > 0) afterSteps();
    const double synced = page::now();
    draw();
    logic_.add(synced - begin, page::now() - synced, steps);
    // The first picture that counts is the first of a level.
    if (!shownFirstFrame_ && session_.world().activeSceneIndex() > 0) {
        shownFirstFrame_ = true;
        page::firstFrame();
    }
}

// One fixed step, as the headless program runs a frame: controls clicked
// between frames first (a replay's, at their time), then the world.
void WebGame::step() {
    engine::World& world = session_.world();
    if (replay_) replay_->clickDue(world, world.time().realTime);
    session_.ads().flush();
    const bool racing = raceRunning();
    world.step(static_cast<float>(FixedStepClock::kStepSeconds));
    if (racing) pacing_.played(FixedStepClock::kStepSeconds);
    recorder_.stepped(world.time().realTime);
    ghosts_.stepped(world);
    if (report_) static_cast<void>(report_->ended());  // notes the end when it comes
    if (steadyFrames_ < kSteadyFrames) poses_.capture(world);
    replayRound();
    ++frames_;
    if (frames_ == 1) openFirstLevelIfBootIsEmpty();
    summary_.update();
    keepOwnProgress();
    followRound();
}

// A challenge is one round of the sender's level, whatever the player's own
// progress: once it is over, every way on from its results (next, retry,
// menu) opens the player's stored level from its first round, and nothing
// of the challenge's level reaches the stored level. The round's end sets
// the round state on later frames too, so it is put back every step.
void WebGame::keepOwnProgress() {
    if (!ghosts_.challengeOver()) return;
    race::canvasmanager* hud = race::canvasmanager::Instance.get();
    if (hud == nullptr) return;
    hud->levelNo = ownLevel_;
    race::gamemanager::resetRoundState();
}

// The ghost stands where its runner was, in the player's figure's place
// within its runner (whatever offset and scale the model has there).
std::optional<Renderer::Ghost> WebGame::ghostFigure() const {
    const auto pose = ghosts_.pose();
    const race::gamemanager* session = race::gamemanager::Instance.get();
    const engine::Object* runner = session != nullptr && session->Particpants ? session->Particpants->child(0) : nullptr;
    const engine::Object* model = runner != nullptr ? runner->child(0) : nullptr;
    if (!pose || model == nullptr) return std::nullopt;
    const glm::mat4 runnerPlace = glm::translate(glm::mat4(1.0f), runner->position()) * glm::mat4_cast(runner->rotation());
    const glm::mat4 ghostPlace = glm::translate(glm::mat4(1.0f), pose->position) * glm::mat4_cast(pose->rotation);
    // A lane to the side, so that a ghost on the player's own line is seen beside them, not inside them.
    const glm::mat4 beside = glm::translate(glm::mat4(1.0f), glm::vec3(kGhostSide, 0.0f, 0.0f));
    return Renderer::Ghost{beside * ghostPlace * glm::inverse(runnerPlace) * model->localToWorld(), pose->running};
}

void WebGame::draw() {
    if (!renderer_.ready()) return;
    renderer_.setGhost(ghostFigure());
    poses_.drawBlended(clock_.blend(), [this] { renderer_.draw(session_.world()); });
    ++pictures_;
}

// What the page shows of the game besides the picture, once a frame.
void WebGame::afterSteps() {
    engine::World& world = session_.world();
    HudRoles hudRoles = roles();
    hudRoles.selected = theme_.selected(world);
    if (raceRunning()) hudRoles.keepClear = CourseView::ahead(world, page::viewport());
    hud_.sync(world, page::viewport(), ranking(), &hudRoles);
    followGameplay();
    showAds();
    forwardShares();
    playSound();
    showPageParts();
}

// The rewarded ad's place in the game: after losing the second round of a
// level, one watched ad replays that round instead of the level from its
// first round. A loss clears the round state; the state the round was
// created with is kept here and restored for the replay.
void WebGame::followRound() {
    const race::gamemanager* session = race::gamemanager::Instance.get();
    if (session == nullptr || session == roundSession_) return;
    roundSession_ = session;
    theme_.restore(session_.world());
    if (replayKilled_ >= 0) {
        race::gamemanager::killedno = replayKilled_;  // as when the round was first created
        replayKilled_ = -1;
        chanceUsed_ = true;
    } else {
        chanceUsed_ = false;
    }
    roundWasRepeat_ = race::gamemanager::levelRepeat;
    roundKilled_ = race::gamemanager::killedno;
    roundRemoved_ = race::gamemanager::destroyObject;
    ghosts_.roundStarted(session_.world(), roundWasRepeat_);
}

// The round's results, and after a lost second round what a retry does:
// the level starts again from its first round.
std::vector<std::string> WebGame::resultLines() const {
    std::vector<std::string> lines = summary_.lines();
    if (const auto challenge = ghosts_.challengeLine(); challenge && !lines.empty()) {
        lines[0] = *challenge;
        lines.insert(lines.begin() + 1, "Then your own race " + std::to_string(ownLevel_) + " goes on");
        return lines;
    }
    const race::canvasmanager* hud = race::canvasmanager::Instance.get();
    const bool lost = hud != nullptr && hud->failPanel && hud->failPanel->activeInHierarchy();
    if (lost && roundWasRepeat_ && !lines.empty())
        lines.insert(lines.begin() + 1, "Retry starts race " + std::to_string(hud->levelNo) + " again from round 1");
    return lines;
}

// One control of the page's own goes among the shown panel's: the second
// chance after a lost second round, the challenge after a first round the
// player qualified in, and on the menu of a round with a ghost its switch.
WebGame::PageOffer WebGame::offer() const {
    if (secondChanceOffered()) return {kSecondChanceLabel, "second-chance"};
    if (ghosts_.challengeRecord()) return {kChallengeLabel, "challenge"};
    const race::canvasmanager* hud = race::canvasmanager::Instance.get();
    const bool menu = hud != nullptr && hud->menuPanel && hud->menuPanel->activeInHierarchy();
    if (!menu || !ghosts_.hasGhost()) return {};
    // Short: it shares a row with Start on a phone. Whose ghost it is the
    // level label says for a challenge.
    return {ghosts_.shown() ? "Ghost: shown" : "Ghost: hidden", "ghost"};
}

void WebGame::challengeFriend() {
    const auto record = ghosts_.challengeRecord();
    if (!record) return;
    const std::string url = page::shareableUrl(nlohmann::json{{kChallengeParameter, *record}}.dump());
    WebOverlays::share("Can you beat my run of race " + std::to_string(ghosts_.level()) + "? " + url);
}

bool WebGame::secondChanceOffered() const {
    const race::canvasmanager* hud = race::canvasmanager::Instance.get();
    const auto* ads = monetisation::GoogleAdMobController::AdmobManager.get();
    return roundWasRepeat_ && !chanceUsed_ && hud != nullptr && hud->failPanel && hud->failPanel->activeInHierarchy() &&
           ads != nullptr && ads->canShowRewardad && adOverlay_ < 0;
}

void WebGame::secondChance() {
    auto* ads = monetisation::GoogleAdMobController::AdmobManager.get();
    if (!secondChanceOffered() || ads == nullptr) return;
    rewardWatched_ = false;
    ads->ShowRewardedAd([this] { chanceGranted_ = rewardWatched_; });
}

// After the frame in which the reward came: the lost race clears the round
// state on every other frame until its scene goes, so the replay is opened
// here, between frames, with the state the round was created with.
void WebGame::replayRound() {
    if (!chanceGranted_) return;
    chanceGranted_ = false;
    const race::canvasmanager* hud = race::canvasmanager::Instance.get();
    if (hud == nullptr) return;
    race::gamemanager::levelRepeat = true;
    race::gamemanager::destroyObject = roundRemoved_;
    replayKilled_ = roundKilled_;
    // The scene now playing, not the level number: past the handmade levels a
    // level plays on another scene (a made one, or an earlier level's).
    if (auto error = session_.world().openScene(session_.world().activeSceneIndex())) {
        replayKilled_ = -1;
        engine::Log::error("the second chance could not open the round again: " + *error);
        return;
    }
    // A repeated round starts its camera move at once; the second chance
    // counts down first like a round from the menu, so that nobody leaves
    // before the player, who has just closed an ad, has a finger down.
    for (race::CameraFollow* camera : session_.world().findComponents<race::CameraFollow>())
        if (camera->mainCamera) camera->move = false;
    if (race::gamemanager* session = race::gamemanager::Instance.get()) session->StartGameMethod();
}

// Every move between rounds asks the ad controller for an interstitial; the
// portal's pacing decides whether one may show now. When it may not, the
// controller hears that none is ready (its callback runs at once and it
// loads another); a click that asked for no ad leaves its readiness alone.
bool WebGame::click(int element) {
    if (replay_) return false;  // a replay plays its own clicks
    const std::string path = hud_.pathOf(element);
    auto* ads = monetisation::GoogleAdMobController::AdmobManager.get();
    const bool heldBack = ads != nullptr && ads->canShowInterstitialad && !pacing_.breakAllowed();
    const std::size_t asked = heldBack ? session_.ads().requests().size() : 0;
    if (heldBack) ads->canShowInterstitialad = false;
    const engine::Object* control = hud_.objectOf(element);
    const bool taken = hud_.click(element);
    if (taken && control != nullptr && control->alive()) theme_.clicked(*control);
    if (heldBack && session_.ads().requests().size() == asked) ads->canShowInterstitialad = true;
    if (!taken) return false;
    recorder_.clicked(session_.world().time().realTime, path);
    return true;
}

// The portal hears of play: a race that runs, not paused, hidden or under an ad.
void WebGame::followGameplay() {
    const bool racing = raceRunning();
    if (racing_ && !racing) pacing_.roundPlayed();
    racing_ = racing;
    const bool playing = racing && !paused_ && !hidden_ && !adShowing_ && !quit_;
    if (playing == gameplay_) return;
    gameplay_ = playing;
    WebOverlays::gameplay(playing);
}

bool WebGame::raceRunning() const {
    const race::gamemanager* session = race::gamemanager::Instance.get();
    const race::canvasmanager* hud = race::canvasmanager::Instance.get();
    return session != nullptr && session->gameStart && hud != nullptr && hud->uIPanel && hud->uIPanel->activeInHierarchy();
}

HudRoles WebGame::roles() const {
    HudRoles roles;
    roles.insets = page::safeInsets();
    const race::canvasmanager* hud = race::canvasmanager::Instance.get();
    if (hud == nullptr) return roles;
    auto objectOf = [](const auto& ref) -> const engine::Object* { return ref ? &ref->object() : nullptr; };
    roles.level = objectOf(hud->levelText);
    roles.levelShadow = objectOf(hud->shadowText);
    roles.name = objectOf(hud->nameText);
    roles.eliminated = objectOf(hud->eliminatedText);
    roles.eliminatedShadow = objectOf(hud->eliminatedShadow);
    roles.raceHud = hud->uIPanel.get();
    roles.meters = hud->distanceMeter.get();
    for (const auto* panel : {&hud->menuPanel, &hud->namePanel, &hud->winPanel, &hud->failPanel})
        if (*panel) roles.panels.push_back(panel->get());
    roles.eliminatedLabel = summary_.eliminatedLabel();
    roles.playerName = RoundSummary::playerName();
    // A level is two won rounds: the label says which one this is.
    // A challenge is one round against the sender's run.
    if (hud->levelText && !hud->levelText->getText().empty())
        roles.levelLabel = hud->levelText->getText() +
                           (ghosts_.challenged() ? " \u00b7 vs " + ghosts_.challenger()
                                                 : std::string(" \u00b7 Round ") + (roundWasRepeat_ ? "2" : "1") + " of 2");
    roles.extraControl = offer().label;
    const std::vector<std::string> results = resultLines();
    roles.resultLines = static_cast<int>(results.size());
    for (const std::string& line : results) roles.resultCharacters = std::max(roles.resultCharacters, static_cast<int>(line.size()));
    return roles;
}

// The page's own parts over the HUD: the results card, the hint, the sound
// and pause controls, placed where the HUD's layout keeps room for them.
void WebGame::showPageParts() {
    const race::canvasmanager* hud = race::canvasmanager::Instance.get();
    const bool menu = hud != nullptr && hud->menuPanel && hud->menuPanel->activeInHierarchy();
    const bool race = raceRunning();
    if (race && !hintDone_) {
        const race::gamemanager* session = race::gamemanager::Instance.get();
        const engine::Object* model = session && session->playerPos ? session->playerPos->child(0) : nullptr;
        const auto* animator = model != nullptr ? model->getComponent<engine::Animator>() : nullptr;
        if (animator != nullptr && animator->getBool("run")) {
            hintDone_ = true;
            session_.settings().setInt(kHintDoneKey, 1);
        }
    }
    const HudLayoutResult& layout = hud_.layout();
    const PageOffer pageOffer = offer();
    auto rect = [](const HudRect& r) { return nlohmann::json::array({r.x, r.y, r.width, r.height}); };
    nlohmann::json parts = {
        {"corner", rect(layout.corner)},
        {"control", menu ? "sound" : race ? "pause" : ""},
        {"hint", race && !hintDone_},
        {"hintRect", rect(layout.hint)},
        {"hintFont", layout.hintFont},
        {"resultsFont", layout.resultsFont},
        {"results", resultLines()},
        {"resultsRect", rect(layout.results)},
        {"offer", pageOffer.label.empty() ? nlohmann::json()
                                          : nlohmann::json{{"rect", rect(hud_.extraControl())},
                                                           {"label", pageOffer.label},
                                                           {"action", pageOffer.action}}},
        {"ghosts", ghosts_.shown()},
    };
    std::string text = parts.dump();
    if (text == pagePartsShown_) return;
    pagePartsShown_ = std::move(text);
    page::showParts(pagePartsShown_);
}

void WebGame::playSound() {
    const SoundFrame frame = sound_.update(session_.world());
    if (!frame.loopsChanged && frame.shots.empty()) return;
    auto list = [](const std::vector<SoundClip>& clips) {
        nlohmann::json out = nlohmann::json::array();
        for (const SoundClip& clip : clips) out.push_back({{"name", clip.name}, {"volume", clip.volume}});
        return out;
    };
    page::sound(nlohmann::json{{"loops", list(frame.loops)}, {"shots", list(frame.shots)}}.dump());
}

// The game shares through the Android bridge, as on a phone; here the
// chooser's start is the page's share sheet, with the intent's text.
void WebGame::forwardShares() {
    const auto& calls = session_.android().calls();
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].member != "startActivity") continue;
        std::string text;
        for (std::size_t j = i; j-- > 0;) {
            const engine::AndroidCall& call = calls[j];
            if (call.member == "putExtra" && call.arguments.size() == 2 && call.arguments[0] == "android.intent.extra.TEXT") {
                text = call.arguments[1];
                break;
            }
        }
        WebOverlays::share(text);
    }
    // Nothing else reads the bridge's record in the page: keep it short.
    session_.android().clear();
}

// The simulated ad network's full-screen ad is the page's overlay: the
// player's close there is the user closing the ad. Its banner is the strip.
void WebGame::showAds() {
    engine::SimulatedAdNetwork& ads = session_.ads();
    const auto onScreen = ads.adOnScreen();
    if (onScreen && adOverlay_ < 0) {
        // Skipped, a rewarded ad earns nothing: the network grants only what was watched.
        auto closed = [this](bool completed) {
            adOverlay_ = -1;
            adShowing(false);
            engine::SimulatedAdSettings settings = session_.ads().settings();
            const bool grants = settings.grantReward;
            settings.grantReward = grants && completed;
            session_.ads().setSettings(settings);
            session_.ads().closeAd();
            settings.grantReward = grants;
            session_.ads().setSettings(settings);
            rewardWatched_ = completed;
        };
        if (*onScreen == engine::AdFormat::Interstitial) pacing_.breakShown();
        adShowing(true);
        adOverlay_ = *onScreen == engine::AdFormat::Rewarded
                         ? WebOverlays::showRewarded(kRewardedSeconds, closed)
                         : WebOverlays::showInterstitial(kCloseAfterSeconds, closed);
    }
    const bool banner = ads.liveBannerCount() > 0;
    if (banner != bannerShown_) {
        WebOverlays::showBanner(banner);
        bannerShown_ = banner;
    }
}

// The boot scene opens the stored level; while the build's boot scene does
// not do that yet, the page opens level 1 itself with the boot services.
void WebGame::openFirstLevelIfBootIsEmpty() {
    engine::World& world = session_.world();
    if (world.activeSceneIndex() != 0 || world.loadPending() || world.catalog().entries().size() < 2) return;
    engine::Log::write("the boot scene opened no level: opening level 1");
    if (auto error = world.openScene(1)) {
        page::showProblem("The game could not open its first level: " + *error);
        return;
    }
    if (auto error = race_app::addBootServices(world)) engine::Log::error(*error);
}

// While an ad is up the game stands still and is silent, as portals ask;
// the time it took is not game time.
void WebGame::adShowing(bool showing) {
    if (showing == adShowing_) return;
    if (showing) releaseHold();
    adShowing_ = showing;
    page::suspendSound(paused_ || hidden_ || adShowing_);
    lastFrame_ = -1.0;
    clock_.reset();
    followGameplay();
}

MeterRanking WebGame::ranking() const {
    MeterRanking ranking;
    const race::canvasmanager* hud = race::canvasmanager::Instance.get();
    if (hud == nullptr) return ranking;
    for (const auto& meter : hud->sliders) {
        race::SliderScript* script = meter.get();
        if (script == nullptr) continue;
        ranking.order.push_back(&script->object());
        if (script->isPlayer) ranking.highlighted = &script->object();
    }
    return ranking;
}

void WebGame::pointer(bool down, float x, float y) {
    if (quit_ || hidden_ || down == holding_ || replay_) return;
    holding_ = down;
    recorder_.touched(down);
    session_.world().input().push({down ? engine::TouchEvent::Kind::Down : engine::TouchEvent::Kind::Up, {x, y}});
}

void WebGame::releaseHold() {
    if (!holding_) return;
    holding_ = false;
    recorder_.touched(false);
    session_.world().input().push({engine::TouchEvent::Kind::Up, session_.world().input().position()});
}

void WebGame::setPaused(bool paused) {
    if (paused == paused_ || quit_) return;
    if (paused) releaseHold();
    paused_ = paused;
    page::suspendSound(paused_ || hidden_ || adShowing_);
    lastFrame_ = -1.0;
    clock_.reset();
    followGameplay();
}

void WebGame::setMuted(bool muted) {
    muted_ = muted;
    session_.settings().setInt(kMutedKey, muted ? 1 : 0);
    page::setMuted(muted);
}

void WebGame::setGhostsShown(bool shown) {
    ghosts_.setShown(shown);
    pagePartsShown_.clear();  // the menu's control shows the new setting
}

void WebGame::setHidden(bool hidden) {
    if (hidden == hidden_) return;
    if (hidden) releaseHold();
    hidden_ = hidden;
    // Listeners hear "Background" or "Foreground" through the device.
    session_.device().setPaused(hidden);
    page::suspendSound(paused_ || hidden_ || adShowing_);
    // Time in the background is not game time.
    lastFrame_ = -1.0;
    clock_.reset();
    followGameplay();
}

std::string WebGame::stateJson() {
    const engine::World& world = session_.world();
    nlohmann::json state = {
        {"scene", world.activeSceneIndex()},
        {"sceneName", world.activeSceneName()},
        {"time", world.time().time},
        {"timeScale", world.time().timeScale},
        {"hidden", hidden_},
        {"paused", session_.device().isPaused()},
        {"userPaused", paused_},
        {"muted", muted_},
        {"adShowing", adShowing_},
        {"playSinceBreak", pacing_.playSinceBreak()},
        {"hintDone", hintDone_},
        {"holding", holding_},
        {"frames", frames_},
        {"pictures", pictures_},
        {"stepMsPerFrame", logic_.logicPerFrame()},
        {"drawMsPerFrame", logic_.drawPerFrame()},
        {"stepMsPerStep", logic_.logicPerStep()},
        {"measuredFrames", logic_.frames()},
        {"input", recorder_.script()},
        {"replaying", replay_.has_value()},
        {"ghost", ghosts_.state()},
    };
    if (raceRunning()) {
        nlohmann::json ahead = nlohmann::json::array();
        for (const HudRect& r : CourseView::ahead(world, page::viewport())) ahead.push_back({r.x, r.y, r.width, r.height});
        state["courseAhead"] = std::move(ahead);
    }
    if (report_) state["report"] = nlohmann::json::parse(race_app::RoundReport::json({report_->result()}, session_.settings().getInt("Levels", 1)));
    return state.dump();
}

}  // namespace race_web
