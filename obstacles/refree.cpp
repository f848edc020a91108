#include "obstacles/refree.h"

#include "platform/core/Object.h"
#include "race/gamemanager.h"

namespace obstacles {

void refree::onFrame() {
    const race::gamemanager* session = race::gamemanager::Instance.get();
    if (session == nullptr || !session->playerPos) return;  // no session or no player: stand still
    object().lookAt(session->playerPos->position());
}

race::ObstacleMotion refree::motion() const { return race::ObstacleMotion::anyHeading(object().up()); }

}  // namespace obstacles
