#pragma once

#include <stdexcept>
#include <string>

#include "platform/core/World.h"

namespace race::test {

/// The object at a path from the scene's roots, shown or hidden (the world's
/// own find sees active objects only); throws when there is none.
inline engine::Object& objectAt(const engine::World& world, const std::string& path) {
    const auto slash = path.find('/');
    for (engine::Object* root : world.roots()) {
        if (root->name() != path.substr(0, slash)) continue;
        engine::Object* found = slash == std::string::npos ? root : root->find(path.substr(slash + 1));
        if (found != nullptr) return *found;
    }
    throw std::runtime_error("no object " + path);
}

}  // namespace race::test
