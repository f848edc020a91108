#include "race/canvasmanager.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/device/AppConfig.h"
#include "platform/device/Device.h"
#include "platform/settings/SettingsStore.h"
#include "race/Eliminable.h"
#include "race/gamemanager.h"
#include "race/levelloader.h"

namespace race {

using engine::Log;

thread_local engine::Ref<canvasmanager> canvasmanager::Instance;

namespace {
constexpr const char* kPlayerNameKey = "PlayerName";
constexpr const char* kDefaultName = "Player";
// Where the privacy-policy page lives; the host is a setting of the build.
constexpr const char* kPrivacyPolicyKey = "privacyPolicyUrl";

void show(const engine::Ref<engine::Object>& panel, bool visible) {
    if (panel) panel->setActive(visible);
}
}  // namespace

engine::SettingsStore* canvasmanager::settings() const {
    return world().service<engine::SettingsStore>();
}

void canvasmanager::onCreate() {
    if (!Instance) Instance = this;
    levelNo = currentLevelNumber(world());  // the scene index, or a later level played on this scene
    show(winPanel, false);
    if (gamemanager::levelRepeat) {
        show(menuPanel, false);
        // The removed runner's meter goes too (meter 0 when nobody was marked out).
        engine::Object* meters = uIPanel ? uIPanel->child(0) : nullptr;
        if (meters != nullptr)
            if (engine::Object* meter = meters->child(static_cast<std::size_t>(gamemanager::destroyObject)))
                world().destroyImmediate(*meter);
    } else {
        show(menuPanel, true);
    }
    crownPos = world().find("crown");
    show(namePanel, false);
    std::string name = settings() ? settings()->getString(kPlayerNameKey, kDefaultName) : kDefaultName;
    if (nameText) nameText->setText(name.empty() ? kDefaultName : name);
    show(failPanel, false);
}

void canvasmanager::onStart() {
    if (distanceMeter)
        for (engine::Object* child : distanceMeter->children())
            if (auto* meter = child->getComponent<SliderScript>()) sliders.emplace_back(meter);
    DisplayInfo();
    aS = object().getComponent<engine::AudioSource>();
    Log::write(Log::text(gamemanager::levelRepeat));
}

void canvasmanager::onFrame() {
    if (gamemanager::Instance && gamemanager::Instance->gameStart) rankMeters();
    placeCrown();
}

void canvasmanager::rankMeters() {
    // Stable: meters with equal values keep their order from the last frame.
    // Each value is read once into a buffer kept from frame to frame.
    rankValues_.clear();
    bool ranked = true;
    bool anyNaN = false;
    for (const auto& meter : sliders) {
        const float value = meter ? meter->value() : -1.0f;
        anyNaN = anyNaN || std::isnan(value);
        ranked = ranked && (rankValues_.empty() || !(value > rankValues_.back()));
        rankValues_.push_back(value);
    }
    // When no meter is ahead of the one before it (most frames), the stable
    // sort would leave the list as it is. A NaN orders nothing strictly, so
    // with one the list is always sorted, as it has always been.
    if (ranked && !anyNaN) return;
    if (anyNaN) {
        const auto valueOf = [](const engine::Ref<SliderScript>& meter) { return meter ? meter->value() : -1.0f; };
        std::stable_sort(sliders.begin(), sliders.end(),
                         [&valueOf](const auto& a, const auto& b) { return valueOf(a) > valueOf(b); });
        return;
    }
    // Without NaNs "ahead of" is a strict weak order, so a stable sort has one
    // answer; from last frame's order only a few meters move, and an
    // insertion sort moves just those.
    for (std::size_t i = 1; i < sliders.size(); ++i) {
        const float value = rankValues_[i];
        std::size_t j = i;
        if (!(value > rankValues_[j - 1])) continue;
        engine::Ref<SliderScript> meter = std::move(sliders[i]);
        for (; j > 0 && value > rankValues_[j - 1]; --j) {
            sliders[j] = std::move(sliders[j - 1]);
            rankValues_[j] = rankValues_[j - 1];
        }
        sliders[j] = std::move(meter);
        rankValues_[j] = value;
    }
}

void canvasmanager::placeCrown() {
    if (sliders.empty() || !sliders.front() || !crownPos) return;
    engine::Object* leader = sliders.front()->Player.get();
    if (leader == nullptr) return;
    crownPos->setParent(leader, true);
    crownPos->setPosition(leader->position() + glm::vec3(0.0f, 2.7f, 0.0f));
}

engine::Object* canvasmanager::lastRankedAiRunner() const {
    // Neither the player (who has just qualified) nor a runner that already
    // took a place is the one eliminated, even when ranked last: it is the
    // last-ranked AI runner still in the race.
    for (auto meter = sliders.rbegin(); meter != sliders.rend(); ++meter) {
        engine::Object* runner = *meter ? (*meter)->Player.get() : nullptr;
        if (runner == nullptr || !runner->compareTag("AI")) continue;
        for (const auto& component : runner->components())
            if (dynamic_cast<Eliminable*>(component.get()) != nullptr) return runner;
    }
    return nullptr;
}

void canvasmanager::EliminatedTextMethod() {
    engine::Object* runner = lastRankedAiRunner();
    if (runner == nullptr) {
        Log::error("no AI runner to eliminate");
        return;
    }
    if (eliminatedText) eliminatedText->setText(runner->name());
    if (eliminatedShadow) eliminatedShadow->setText(runner->name());
    // Each AI behaviour does its part: the finish one stops the runner and
    // records it in the round state, the course one makes it lose on its next
    // tick on the course.
    std::vector<Eliminable*> parts;
    for (const auto& component : runner->components())
        if (auto* part = dynamic_cast<Eliminable*>(component.get())) parts.push_back(part);
    for (Eliminable* part : parts) part->eliminate();
}

void canvasmanager::DisplayInfo() {
    const std::string label = "Race " + std::to_string(levelNo);
    if (levelText) levelText->setText(label);
    if (shadowText) shadowText->setText(label);
}

void canvasmanager::ChangeMethod() {
    show(menuPanel, false);
    show(namePanel, true);
}

void canvasmanager::ExitMethod() {
    show(namePanel, false);
    show(menuPanel, true);
}

void canvasmanager::saveName() {
    changedname = nameChange ? nameChange->getText() : std::string();
    Log::write(changedname);
    if (nameText) nameText->setText(changedname.empty() ? kDefaultName : changedname);
    if (settings()) settings()->setString(kPlayerNameKey, changedname);
    show(namePanel, false);
    show(menuPanel, true);
}

void canvasmanager::exit() {
    if (auto* device = world().service<engine::Device>()) device->quit();
    Log::write("Quit");
}

void canvasmanager::PrivacyPolicy() {
    auto* config = world().service<engine::AppConfig>();
    auto* device = world().service<engine::Device>();
    if (config == nullptr || device == nullptr) return;
    device->openUrl(config->get(kPrivacyPolicyKey, ""));
}

}  // namespace race
