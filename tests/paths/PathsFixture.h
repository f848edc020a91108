#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "paths/CarPath.h"
#include "paths/NodeScript.h"
#include "paths/PathsTypes.h"
#include "platform/core/Log.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"

namespace paths::test {

/// Reaches the protected stepping of a path the way the authoring tool does.
inline void editorUpdate(CarPath& path) { path.callOperation("EditorUpdate"); }

/// A world with the path classes registered; builds paths and nodes in code.
class PathWorld : public ::testing::Test {
protected:
    PathWorld() : world(makeRegistry()) {}

    static engine::TypeRegistry& makeRegistry() {
        static engine::TypeRegistry registry = [] {
            engine::TypeRegistry r;
            registerPathsTypes(r);
            return r;
        }();
        return registry;
    }

    /// A moving object with a path behaviour; its before-first-frame call runs
    /// at the next frame or refresh.
    CarPath& makeCar(glm::vec3 position = glm::vec3(0.0f), const std::string& name = "Car") {
        engine::Object& car = world.createObject(name);
        car.setPosition(position);
        return car.addComponent<CarPath>();
    }

    /// Adds a node through the path's own command and places it.
    NodeScript& addNode(CarPath& path, glm::vec3 position) {
        path.AddNode();
        engine::Object* node = path.Nodes.back().get();
        node->setPosition(position);
        return *node->getComponent<NodeScript>();
    }

    /// A node object under the holder, wired by hand (no links), like a scene file would hold it.
    NodeScript& placeNode(CarPath& path, glm::vec3 position, float speed = 15.0f) {
        if (!path.NodeParent) path.NodeParent = &world.createObject("NodeParent");
        engine::Object& node = world.createObject("Node", path.NodeParent.get());
        node.setPosition(position);
        NodeScript& script = node.addComponent<NodeScript>();
        script.Car = &path.object();
        script.Speed = speed;
        script.ThisNodeClass = {&node, speed};
        path.Nodes.emplace_back(&node);
        return script;
    }

    void frames(int count, float dt = 0.02f) {
        for (int i = 0; i < count; ++i) world.step(dt);
    }

    engine::World world;
    engine::LogCapture log;
};

}  // namespace paths::test
