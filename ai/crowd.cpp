/*
 * Moves one child of the object at a time towards a raised position and back, then hands over to
 * the next child. `prepareHop` captures the two targets, `onFrame` walks towards the current one,
 * and `nextChild` advances and captures again.
 */
#include "ai/crowd.h"

#include "platform/core/Geometry.h"
#include "platform/core/Object.h"
#include "race/gamemanager.h"

namespace ai {

void crowd::onStart() { prepareHop(); }

// Clears the targets first, so a missing child leaves `movelist` empty, which `onFrame` takes as
// the signal to start over.
void crowd::prepareHop() {
    movelist.clear();
    const engine::Object* spectator = object().child(static_cast<std::size_t>(childno));
    if (spectator == nullptr) return;
    oldpos = spectator->localPosition();
    newpos = oldpos + glm::vec3(0.0f, 1.0f, 0.0f);
    movelist = {newpos, oldpos};
}

void crowd::onFrame() {
    const race::gamemanager* session = race::gamemanager::Instance.get();
    if (session == nullptr || !session->gameStart) return;
    engine::Object* spectator = object().child(static_cast<std::size_t>(childno));
    if (spectator == nullptr || movelist.size() != 2 || listno < 0 || listno > 1) {
        // Spectators were removed (or the state was set from outside): the
        // wave starts again from the first one there is.
        childno = 0;
        listno = 0;
        prepareHop();
        return;
    }
    const glm::vec3 target = movelist[static_cast<std::size_t>(listno)];
    spectator->setLocalPosition(engine::moveTowards(spectator->localPosition(), target, speed * deltaTime()));
    // Going up switches to the rest position; coming down passes the turn on.
    if (glm::distance(spectator->localPosition(), target) >= kArrival) return;
    if (listno == 0) {
        listno = 1;
    } else {
        listno = 0;
        nextChild();
    }
}

void crowd::nextChild() {
    const auto count = static_cast<std::int32_t>(object().childCount());
    // With three children the turn goes 0, 1, 2, 0; with none it stays 0.
    childno = childno >= count - 1 ? 0 : childno + 1;
    prepareHop();
}

}  // namespace ai
