#pragma once

#include <vector>

#include "platform/core/Object.h"
#include "platform/core/World.h"

namespace race_app {

/// Visits every object of the scene, inactive ones too (an obstacle may be
/// switched on later in the round), parents before their children, in
/// scene order.
template <class Visit>
void forEachObject(const engine::World& world, Visit visit) {
    std::vector<engine::Object*> open(world.roots().rbegin(), world.roots().rend());
    while (!open.empty()) {
        engine::Object* object = open.back();
        open.pop_back();
        visit(*object);
        for (auto it = object->children().rbegin(); it != object->children().rend(); ++it) open.push_back(*it);
    }
}

}  // namespace race_app
