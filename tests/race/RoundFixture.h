#pragma once

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "ai/enemyforce.h"
#include "ai/enemyscript.h"
#include "ObjectAt.h"
#include "apps/sim/session/GameSession.h"
#include "platform/anim/Animator.h"
#include "platform/core/Log.h"
#include "platform/physics/Collider.h"
#include "platform/spline/SplineFollower.h"
#include "race/canvasmanager.h"
#include "race/gamemanager.h"
#include "race/playerForce.h"

namespace race::test {

/// A small race for finish and AI tests: a straight course of 100 units
/// along +Z, the player and three AI runners built from the game's runner
/// prefabs (children 0 to 3), their meters, an "enemy" obstacle named "3", a
/// solid wall, water zones and a finish trigger, all parked off the course
/// until a test places them. Opened as scene index 1.
class RoundScene : public ::testing::Test {
protected:
    RoundScene() : session_({}) { gamemanager::resetRoundState(); }

    /// Opens the scene; the first frame (the before-first-frame calls) runs
    /// unless the test wants to change something before it.
    void open(bool firstFrame = true) {
        // The game's materials, once: the runner prefabs name them.
        if (!dataLoaded_) {
            const auto dataError = session_.loadGameData(std::string(RACE_SOURCE_DIR) + "/levels");
            ASSERT_FALSE(dataError) << *dataError;
            dataLoaded_ = true;
        }
        engine::SceneCatalog catalog;
        const std::string scene = std::string(RACE_SOURCE_DIR) + "/tests/race/fixtures/round.json";
        catalog.add("Boot", scene);
        catalog.add("Round", scene);
        catalog.setPrefabFolder(std::string(RACE_SOURCE_DIR) + "/levels/prefabs");
        world().setCatalog(catalog);
        const auto error = world().openScene(1);
        ASSERT_FALSE(error) << *error;
        if (firstFrame) step(1);
    }

    engine::World& world() { return session_.world(); }
    race_app::GameSession& session() { return session_; }
    gamemanager& manager() { return *gamemanager::Instance; }
    canvasmanager& hud() { return *canvasmanager::Instance; }

    /// The object at a path, shown or hidden.
    engine::Object& object(const std::string& path) { return test::objectAt(world(), path); }
    template <class T>
    T& component(const std::string& path) {
        T* found = object(path).getComponent<T>();
        if (found == nullptr) throw std::runtime_error("no such component on " + path);
        return *found;
    }
    /// Runner i of the participants (0 the player), by index: AI runners are renamed at start.
    engine::Object& runner(std::size_t i) {
        engine::Object* found = object("partcipants").child(i);
        if (found == nullptr) throw std::runtime_error("no runner " + std::to_string(i));
        return *found;
    }
    ai::enemyscript& course(std::size_t i) { return *runner(i).getComponent<ai::enemyscript>(); }
    ai::enemyforce& finish(std::size_t i) { return *runner(i).getComponent<ai::enemyforce>(); }
    engine::SplineFollower& follower(std::size_t i) {
        return *runner(i).getComponent<engine::SplineFollower>();
    }
    engine::Animator& anim(std::size_t i) { return *runner(i).child(0)->getComponent<engine::Animator>(); }
    engine::Collider& finishLine() { return component<engine::Collider>("Finish"); }
    engine::Collider& enemy() { return component<engine::Collider>("3"); }

    void step(int frames, float dt = 0.02f) {
        for (int i = 0; i < frames; ++i) world().step(dt);
    }
    /// Steps frames of 0.02 s of real time until `s` seconds of game time have passed.
    void seconds(double s) {
        const double until = world().time().time + s - 1e-6;
        while (world().time().time < until) world().step(0.02f);
    }
    void press() { world().input().push({engine::TouchEvent::Kind::Down}); }
    void release() { world().input().push({engine::TouchEvent::Kind::Up}); }

    engine::LogCapture log;

private:
    race_app::GameSession session_;
    bool dataLoaded_ = false;
};

}  // namespace race::test
