/*
 * Steers a camera on each late frame, choosing the move from the shared gamemanager state: win
 * move, follow or hand-over, or orbit. onStart() must run before the follow, which relies on the
 * offset and rotations recorded there. MoveCamera() only raises flags; later late frames carry out
 * the hand-over, then release the player and activate the next camera.
 */
#include "race/CameraFollow.h"

#include "platform/core/Geometry.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "race/canvasmanager.h"
#include "race/gamemanager.h"

namespace race {

void CameraFollow::onStart() {
    if (!Player) return;
    _cameraoffset = object().position() - Player->position();
    playerTurn0_ = Player->rotation();
    cameraTurn0_ = object().rotation();
}

void CameraFollow::MoveCamera() {
    move = true;
    if (gamemanager::Instance) gamemanager::Instance->dontmove = true;
}

void CameraFollow::onLateFrame() {
    gamemanager* session = gamemanager::Instance.get();
    if (session == nullptr) return;
    if (session->rotate) {
        winMove();
    } else if (session->winPos < static_cast<std::int32_t>(session->playerList.size()) - 1) {
        // The signed cast makes an empty list give -1 instead of wrapping. With 4 players, winPos
        // 0 to 2 lands here and 3 orbits.
        raceMove();
    } else {
        orbitPlayer();
    }
}

void CameraFollow::winMove() {
    engine::Object& camera = object();
    const float dt = deltaTime();
    // Timed, not tested for arrival: 1.8 seconds at 10 units a second, then 1.2 at 9, covers at
    // most about 29 units.
    if (timer < 3.0f) {
        const engine::Object* waypoint = cameraRotate.get();
        const float speed = timer < 1.8f ? 10.0f : 9.0f;
        if (waypoint != nullptr)
            camera.setPosition(engine::moveTowards(camera.position(), waypoint->position(), speed * dt));
        if (Player) camera.lookAt(Player->position());
        timer += dt;
        return;
    }
    if (!lastPos) return;
    const float fraction = 2.0f * cameraMoveSpeed;
    camera.setPosition(engine::slerpPosition(camera.position(), lastPos->position(), fraction));
    camera.setRotation(engine::slerpRotation(camera.rotation(), lastPos->rotation(), fraction));
    // The panel opens within 3 units, before the camera has settled, and the call repeats on later
    // ticks while the camera stays that near.
    if (glm::distance(camera.position(), lastPos->position()) < 3.0f && canvasmanager::Instance &&
        canvasmanager::Instance->winPanel)
        canvasmanager::Instance->winPanel->setActive(true);
}

void CameraFollow::raceMove() {
    engine::Object& camera = object();
    if (!move) {
        if (!Player) return;
        // The offset turns with the runner, so that the camera stays behind it
        // where the course bends; on a course that keeps its heading the turn
        // is none and the camera keeps its offset and rotation.
        const glm::quat turn = Player->rotation() * glm::inverse(playerTurn0_);
        camera.setPosition(
            engine::slerpPosition(camera.position(), Player->position() + turn * _cameraoffset, Smooth));
        camera.setRotation(engine::slerpRotation(camera.rotation(), turn * cameraTurn0_, Smooth));
        return;
    }
    if (!nextCamera) return;
    camera.setPosition(engine::slerpPosition(camera.position(), nextCamera->position(), cameraMoveSpeed));
    camera.setRotation(engine::slerpRotation(camera.rotation(), nextCamera->rotation(), cameraMoveSpeed));
    // Measured from the camera's local position, as the director always has.
    const float d = glm::distance(camera.localPosition(), nextCamera->position());
    // The swap needs d below 0.1; the band up to 0.6 frees the player earlier, while the camera is
    // still gliding in.
    if (d < 0.1f) {
        nextCamera->setActive(true);
        camera.setActive(false);
        engine::Log::write("changecamera!!");
        if (mainCamera) {
            if (gamemanager::Instance) gamemanager::Instance->gameStart = true;
            if (canvasmanager::Instance && canvasmanager::Instance->uIPanel)
                canvasmanager::Instance->uIPanel->setActive(true);
        }
    } else if (d < 0.6f) {
        if (gamemanager::Instance) gamemanager::Instance->dontmove = false;
    }
}

void CameraFollow::orbitPlayer() {
    if (!Player) return;
    engine::Object& camera = object();
    const glm::vec3 target = Player->position();
    // The spiral closes in at 2.5 units a second while turning 45 degrees a second. Around a
    // player at rest, starting 20 units away, it stops after about 4 seconds and half a turn.
    if (glm::distance(camera.position(), target) <= 10.0f) return;
    const float dt = deltaTime();
    camera.setPosition(engine::moveTowards(camera.position(), target, 2.5f * dt));
    camera.rotateAround(target, {0, 1, 0}, -45.0f * dt);
    camera.lookAt(target);
}

}  // namespace race
