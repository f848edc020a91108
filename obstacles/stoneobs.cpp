#include "obstacles/stoneobs.h"

#include <string>

#include "obstacles/DropStones.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"

namespace obstacles {

void stoneobs::onFrame() {
    if (childNo < 0 || static_cast<std::size_t>(childNo) >= object().childCount()) return;
    if (strt) startSequence(DropStones());
}

std::optional<engine::FieldError> stoneobs::validate() const {
    if (childNo < 0) return engine::FieldError{"childNo", "must not be negative"};
    if (!(waitTime >= 0.0f)) return engine::FieldError{"waitTime", "must not be negative"};
    return std::nullopt;
}

void stoneobs::TurnOnBool() { strt = true; }

engine::Sequence stoneobs::DropStones() {
    strt = false;  // at once, so that the next frame tick does not start a second release
    co_await engine::waitSeconds(waitTime);
    // An overlapping release (armed again while one was pending) can find the
    // last stone already gone: then there is nothing left to release.
    engine::Object* stone = childNo >= 0 ? object().child(static_cast<std::size_t>(childNo)) : nullptr;
    if (stone == nullptr) co_return;
    if (auto* drop = stone->getComponent<obstacles::DropStones>()) {
        drop->setEnabled(true);
    } else {
        engine::Log::error(stone->path() + ": a stone without DropStones is skipped");
    }
    strt = true;
    ++childNo;
    engine::Log::write("Hello");
}

}  // namespace obstacles
