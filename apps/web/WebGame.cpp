#include "apps/web/WebGame.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "apps/sim/session/BootServices.h"
#include "apps/web/Page.h"
#include "apps/web/WebOverlays.h"
#include "monetisation/GoogleAdMobController.h"
#include "platform/core/Log.h"
#include "platform/anim/Animator.h"
#include "platform/core/World.h"
#include "platform/device/AndroidCall.h"
#include "platform/settings/LocalStorageWebSettingsStore.h"
#include "race/SliderScript.h"
#include "race/canvasmanager.h"
#include "race/gamemanager.h"

namespace race_web {

namespace {

/// Longest real time one frame may cover: a slow frame is not caught up in one step.
constexpr double kMaxFrameSeconds = 0.1;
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

}  // namespace

WebGame::WebGame()
    : session_({.settingsPath = kSettingsPrefix,
                .seed = static_cast<std::uint64_t>(page::wallClock()),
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
    if (auto error = session_.open(kLevelsFolder, 0)) return error;
    if (!renderer_.start("#scene"))
        page::showNotice("This browser cannot show WebGL 2: the race runs, but without its 3D view.");
    world.setRender([this] {
        const double begin = page::now();
        renderer_.draw(session_.world());
        renderMilliseconds_ += page::now() - begin;
    });
    return std::nullopt;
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
    const double seconds = lastFrame_ < 0.0 ? 1.0 / 60.0 : (now - lastFrame_) / 1000.0;
    lastFrame_ = now;
    if (hidden_ || quit_ || paused_) return;
    step(std::min(seconds, kMaxFrameSeconds));
    if (frames_ == 1) openFirstLevelIfBootIsEmpty();
    // The first picture that counts is the first of a level.
    if (!shownFirstFrame_ && session_.world().activeSceneIndex() > 0) {
        shownFirstFrame_ = true;
        page::firstFrame();
    }
}

void WebGame::step(double realSeconds) {
    engine::World& world = session_.world();
    renderMilliseconds_ = 0.0;
    const double begin = page::now();
    world.step(static_cast<float>(realSeconds));
    replayRound();
    logic_.add(page::now() - begin - renderMilliseconds_);
    ++frames_;
    summary_.update();
    followRound();
    const HudRoles hudRoles = roles();
    hud_.sync(world, page::viewport(), ranking(), &hudRoles);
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
    if (auto error = session_.world().openScene(hud->levelNo)) {
        replayKilled_ = -1;
        engine::Log::error("the second chance could not open the round again: " + *error);
    }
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
    if (secondChanceOffered()) roles.extraControl = "Second chance: watch an ad";
    const std::vector<std::string> results = summary_.lines();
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
    auto rect = [](const HudRect& r) { return nlohmann::json::array({r.x, r.y, r.width, r.height}); };
    nlohmann::json parts = {
        {"corner", rect(layout.corner)},
        {"control", menu ? "sound" : race ? "pause" : ""},
        {"hint", race && !hintDone_},
        {"hintRect", rect(layout.hint)},
        {"hintFont", layout.hintFont},
        {"resultsFont", layout.resultsFont},
        {"results", summary_.lines()},
        {"resultsRect", rect(layout.results)},
        {"offer", secondChanceOffered() ? rect(hud_.extraControl()) : nlohmann::json()},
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
            engine::SimulatedAdSettings settings = session_.ads().settings();
            const bool grants = settings.grantReward;
            settings.grantReward = grants && completed;
            session_.ads().setSettings(settings);
            session_.ads().closeAd();
            settings.grantReward = grants;
            session_.ads().setSettings(settings);
            rewardWatched_ = completed;
        };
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
    if (quit_ || hidden_ || down == holding_) return;
    holding_ = down;
    session_.world().input().push({down ? engine::TouchEvent::Kind::Down : engine::TouchEvent::Kind::Up, {x, y}});
}

void WebGame::releaseHold() {
    if (!holding_) return;
    holding_ = false;
    session_.world().input().push({engine::TouchEvent::Kind::Up, session_.world().input().position()});
}

void WebGame::setPaused(bool paused) {
    if (paused == paused_ || quit_) return;
    if (paused) releaseHold();
    paused_ = paused;
    page::suspendSound(paused_ || hidden_);
    lastFrame_ = -1.0;
}

void WebGame::setMuted(bool muted) {
    muted_ = muted;
    session_.settings().setInt(kMutedKey, muted ? 1 : 0);
    page::setMuted(muted);
}

void WebGame::setHidden(bool hidden) {
    if (hidden == hidden_) return;
    if (hidden) releaseHold();
    hidden_ = hidden;
    // Listeners hear "Background" or "Foreground" through the device.
    session_.device().setPaused(hidden);
    page::suspendSound(paused_ || hidden_);
    // Time in the background is not game time.
    lastFrame_ = -1.0;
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
        {"hintDone", hintDone_},
        {"holding", holding_},
        {"frames", frames_},
        {"logicMedianMs", logic_.quantile(0.5)},
        {"logicP95Ms", logic_.quantile(0.95)},
        {"logicSamples", logic_.count()},
    };
    return state.dump();
}

}  // namespace race_web
