#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace race {

/// The camera director: follows the player, moves to the next camera and
/// hands over to it, plays the win move, and orbits the player when the race
/// is over without the player qualifying.
class CameraFollow final : public engine::Component {
public:
    engine::Ref<engine::Object> Player;        ///< followed and looked at
    engine::Ref<engine::Object> nextCamera;    ///< moved to, then handed over to
    engine::Ref<engine::Object> cameraRotate;  ///< first waypoint of the win move
    engine::Ref<engine::Object> lastPos;       ///< final viewpoint of the win move
    glm::vec3 _cameraoffset{0.0f};             ///< camera minus Player, taken before the first frame
    float Smooth = 0.5f;                       ///< follow fraction per late frame tick
    bool move = false;                         ///< moving to nextCamera instead of following
    float cameraMoveSpeed = 0.1f;              ///< hand-over fraction per late frame tick
    float timer = 0.0f;                        ///< game time spent in the first two win stages
    bool mainCamera = false;                   ///< its hand-over's arrival starts the race

    void onStart() override;
    void onLateFrame() override;
    /// Bound in the scene: starts a hand-over and freezes the player meanwhile.
    void MoveCamera();

private:
    glm::quat playerTurn0_{1.0f, 0.0f, 0.0f, 0.0f};  ///< the player's rotation when the offset was taken
    glm::quat cameraTurn0_{1.0f, 0.0f, 0.0f, 0.0f};  ///< the camera's, then
    void winMove();
    void raceMove();
    void orbitPlayer();
};

}  // namespace race
