#include "race/RaceLevelCheck.h"

#include "platform/core/Object.h"
#include "platform/core/SceneLoader.h"
#include "platform/spline/SplineCourse.h"
#include "race/CameraFollow.h"
#include "race/ObstacleNumber.h"
#include "race/SliderScript.h"
#include "race/canvasmanager.h"
#include "race/gamemanager.h"

namespace race {

namespace {

class Checker {
public:
    Checker(const engine::LoadedScene& scene, const std::string& file) : scene_(scene), file_(file) {}

    std::vector<std::string> run() {
        const gamemanager* session = first<gamemanager>();
        if (session == nullptr) return {};
        const engine::Object* root = named("partcipants");
        checkRunners(root);
        checkCountdown(*session);
        checkCameraAndCrown();
        checkMeters(root);
        checkObstacles(*session);
        return faults_;
    }

private:
    template <class T>
    const T* first() const {
        for (const auto& o : scene_.objects)
            if (const T* c = o->getComponent<T>()) return c;
        return nullptr;
    }

    const engine::Object* named(const std::string& name) const {
        for (const auto& o : scene_.objects)
            if (o->name() == name) return o.get();
        return nullptr;
    }

    void fault(const engine::Object* at, const std::string& message) {
        faults_.push_back(file_ + ": " + (at ? "object \"" + at->path() + "\": " : std::string()) + message);
    }

    void checkRunners(const engine::Object* root) {
        if (root == nullptr) return fault(nullptr, "no object named \"partcipants\" holds the runners");
        if (root->childCount() < 2) fault(root, "a race needs at least two runners");
        for (std::size_t i = 0; i < root->childCount(); ++i) {
            const engine::Object* runner = root->child(i);
            const char* expected = i == 0 ? "Player" : "AI";
            if (!runner->compareTag(expected))
                fault(runner, std::string("runner ") + std::to_string(i) + " must be tagged \"" +
                                  expected + "\" (the player's runner first, AI runners after it)");
        }
    }

    void checkCountdown(const gamemanager& session) {
        for (std::size_t i = 0; i < session.getSetGoImageList.size(); ++i)
            if (!session.getSetGoImageList[i])
                fault(&session.object(), "field \"getSetGoImageList\": countdown image " +
                                             std::to_string(i) + " is missing (three are needed)");
    }

    void checkCameraAndCrown() {
        bool mainCamera = false;
        for (const auto& o : scene_.objects)
            for (const CameraFollow* c : o->getComponents<CameraFollow>()) mainCamera |= c->mainCamera;
        if (!mainCamera) fault(nullptr, "no camera director has \"mainCamera\" set");
        if (named("crown") == nullptr) fault(nullptr, "no object named \"crown\"");
    }

    void checkMeters(const engine::Object* root) {
        const canvasmanager* hud = first<canvasmanager>();
        if (hud == nullptr) return fault(nullptr, "no race HUD (canvasmanager)");
        if (!hud->uIPanel || !hud->distanceMeter || hud->uIPanel->child(0) != hud->distanceMeter.get())
            return fault(&hud->object(), "field \"distanceMeter\" must be the first child of \"uIPanel\"");
        const engine::Object& meters = *hud->distanceMeter;
        const std::size_t runners = root ? root->childCount() : 0;
        if (meters.childCount() != runners)
            fault(&meters, std::to_string(meters.childCount()) + " progress meters for " +
                               std::to_string(runners) + " runners");
        for (std::size_t i = 0; i < meters.childCount() && i < runners; ++i) {
            const SliderScript* meter = meters.child(i)->getComponent<SliderScript>();
            if (meter == nullptr) {
                fault(meters.child(i), "is no progress meter (no SliderScript)");
            } else if (meter->Player.get() != root->child(i)) {
                fault(meters.child(i), "meter " + std::to_string(i) + " must belong to runner \"" +
                                           root->child(i)->name() + "\"");
            } else if (meter->PlatformA && meter->PlatformB &&
                       meter->PlatformA->position() == meter->PlatformB->position()) {
                fault(meters.child(i), "PlatformA and PlatformB coincide");
            }
        }
    }

    void checkObstacleName(const engine::Object& obstacle, const gamemanager& session) {
        const auto n = obstacleNumber(obstacle.name());
        if (!n || *n < 1 || static_cast<std::size_t>(*n) > session.respawnPos.size())
            fault(&obstacle, "an obstacle must be named with its number, 1 to " +
                                 std::to_string(session.respawnPos.size()) +
                                 " (the respawn table's length)");
    }

    void checkObstacles(const gamemanager& session) {
        for (const auto& o : scene_.objects)
            if (o->compareTag("enemy")) checkObstacleName(*o, session);
        for (const auto& o : scene_.objects)
            for (const engine::SplineCourse* course : o->getComponents<engine::SplineCourse>())
                for (const engine::CourseEvent& event : course->events)
                    if (event.object) checkObstacleName(*event.object, session);
    }

    const engine::LoadedScene& scene_;
    const std::string& file_;
    std::vector<std::string> faults_;
};

}  // namespace

std::vector<std::string> checkRaceLevel(const engine::LoadedScene& scene, const std::string& file) {
    return Checker(scene, file).run();
}

}  // namespace race
