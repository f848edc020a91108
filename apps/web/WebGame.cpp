#include "apps/web/WebGame.h"

#include <nlohmann/json.hpp>

#include "apps/sim/session/BootServices.h"
#include "apps/web/Page.h"
#include "apps/web/WebOverlays.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "race/SliderScript.h"
#include "race/canvasmanager.h"

namespace race_web {

namespace {

/// Longest real time one frame may cover: a slow frame is not caught up in one step.
constexpr double kMaxFrameSeconds = 0.1;
/// The interstitial's close control appears after this many seconds.
constexpr float kCloseAfterSeconds = 3.0f;
/// A rewarded ad runs this long before it has been watched.
constexpr float kRewardedSeconds = 5.0f;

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
    handlers.openUrl = [](const std::string& url) { page::openUrl(url); };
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
    if (hidden_ || quit_) return;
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
    logic_.add(page::now() - begin - renderMilliseconds_);
    ++frames_;
    hud_.sync(world, page::viewport(), ranking());
    showAds();
}

// The simulated ad network's full-screen ad is the page's overlay: the
// player's close there is the user closing the ad. Its banner is the strip.
void WebGame::showAds() {
    engine::SimulatedAdNetwork& ads = session_.ads();
    const auto onScreen = ads.adOnScreen();
    if (onScreen && adOverlay_ < 0) {
        auto closed = [this](bool) {
            adOverlay_ = -1;
            session_.ads().closeAd();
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

void WebGame::setHidden(bool hidden) {
    if (hidden == hidden_) return;
    if (hidden) releaseHold();
    hidden_ = hidden;
    // Listeners hear "Background" or "Foreground" through the device.
    session_.device().setPaused(hidden);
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
        {"holding", holding_},
        {"frames", frames_},
        {"logicMedianMs", logic_.quantile(0.5)},
        {"logicP95Ms", logic_.quantile(0.95)},
        {"logicSamples", logic_.count()},
    };
    return state.dump();
}

}  // namespace race_web
