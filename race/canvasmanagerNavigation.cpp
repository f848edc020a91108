// The HUD's navigation between rounds and levels: retry, menu retry and next
// level from the win and fail panels, each through an interstitial.

#include <limits>
#include <string>

#include "monetisation/GoogleAdMobController.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/settings/SettingsStore.h"
#include "platform/settings/StoredCounter.h"
#include "race/canvasmanager.h"
#include "race/gamemanager.h"
#include "race/levelloader.h"

namespace race {

namespace {

constexpr const char* kLevelsKey = "Levels";
constexpr const char* kSessionsKey = "SessionsPlayed";

/// Asks for an interstitial whose end loads the HUD's level (adcall).
void showInterstitialThenLoad(canvasmanager& hud) {
    auto load = [self = engine::Ref<canvasmanager>(&hud)] {
        if (self) self->adcall();
    };
    if (auto& ads = monetisation::GoogleAdMobController::AdmobManager) {
        ads->ShowInterstitialAd(std::move(load));
        return;
    }
    // The boot objects hold the ad controller; without it the level still
    // loads, as when no interstitial is ready.
    engine::Log::error("no GoogleAdMobController: the level loads without an interstitial");
    load();
}

}  // namespace

void canvasmanager::RetryMethod() { showInterstitialThenLoad(*this); }

void canvasmanager::MenuRetryMethod() {
    showInterstitialThenLoad(*this);
    // After the request: the load takes effect after this frame and sees these.
    gamemanager::levelRepeat = false;
    if (gamemanager::Instance) gamemanager::Instance->gameStart = true;
    gamemanager::killedno = 0;
}

void canvasmanager::NextLevel() {
    auto* store = world().service<engine::SettingsStore>();
    if (gamemanager::killedno == 1) {
        if (levelNo < std::numeric_limits<std::int32_t>::max()) ++levelNo;
        gamemanager::levelRepeat = false;
        gamemanager::killedno = 0;
        if (store != nullptr) store->setInt(kLevelsKey, levelNo);
    }
    showInterstitialThenLoad(*this);
    const int sessions = store != nullptr ? engine::addOneToStoredCount(*store, kSessionsKey) : 1;
    engine::Log::write(std::to_string(sessions));
}

void canvasmanager::adcall() { loadLevel(world(), levelNo); }

}  // namespace race
