#include "race/SliderScript.h"

#include "platform/core/Object.h"

namespace race {

void SliderScript::onStart() {
    mainSlider = object().getComponent<engine::Slider>();
    if (Player) object().setName(Player->name());
    if (mainSlider) {
        mainSlider->setRange(0.0f, 100.0f);
        mainSlider->setWholeNumbers(false);
    }
}

void SliderScript::onFrame() {
    if (!PlatformA || !PlatformB || !Player || !mainSlider) return;
    platformDistance = glm::distance(PlatformA->position(), PlatformB->position());
    // Coinciding start and end points would divide by zero: the meter then stays.
    if (platformDistance <= 0.0f) return;
    Progress = glm::distance(Player->position(), PlatformA->position()) / platformDistance;
    mainSlider->setValue(Progress * mainSlider->maxValue());
}

float SliderScript::value() const { return mainSlider ? mainSlider->value() : 0.0f; }

}  // namespace race
