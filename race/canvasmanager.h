#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/AudioSource.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "race/SliderScript.h"

namespace engine {
class SettingsStore;
}

namespace race {

/// The race HUD: panels, the level label, the player's name, the ranking of
/// the progress meters and the crown over the leader.
class canvasmanager final : public engine::Component {
public:
    /// The live HUD of the current scene.
    static thread_local engine::Ref<canvasmanager> Instance;

    engine::Ref<engine::Object> menuPanel;
    engine::Ref<engine::Object> uIPanel;  ///< the race HUD; its first child holds the meters
    engine::Ref<engine::Object> winPanel;
    engine::Ref<engine::Object> namePanel;
    engine::Ref<engine::Object> failPanel;
    std::int32_t levelNo = 0;  ///< the scene index of this level
    engine::Ref<engine::Text> levelText;
    engine::Ref<engine::Text> shadowText;
    engine::Ref<engine::Text> eliminatedText;
    engine::Ref<engine::Text> eliminatedShadow;
    engine::Ref<engine::Text> nameText;
    std::vector<engine::Ref<SliderScript>> sliders;  ///< in ranking order while the race runs
    engine::Ref<engine::Object> distanceMeter;       ///< parent of the meters
    engine::Ref<engine::Object> crownPos;            ///< the crown, found by name
    engine::Ref<engine::AudioSource> aS;             ///< the hit sound
    engine::Ref<engine::InputField> nameChange;      ///< where the player types a name
    std::string changedname;

    void onCreate() override;
    void onStart() override;
    void onFrame() override;

    void DisplayInfo();
    void ChangeMethod();
    void ExitMethod();
    void saveName();
    void exit();
    void PrivacyPolicy();
    /// The player has qualified: names the last-ranked AI runner in the
    /// eliminated texts and puts it out of the round.
    void EliminatedTextMethod();
    /// Navigation from the win and fail panels (canvasmanagerNavigation.cpp):
    /// each shows an interstitial first, then adcall loads the level.
    void RetryMethod();
    void MenuRetryMethod();
    void NextLevel();
    void adcall();

private:
    void rankMeters();
    std::vector<float> rankValues_;  // the meters' values while ranking them
    void placeCrown();
    [[nodiscard]] engine::Object* lastRankedAiRunner() const;
    [[nodiscard]] engine::SettingsStore* settings() const;
};

}  // namespace race
