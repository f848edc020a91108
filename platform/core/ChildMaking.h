#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace engine {

class Object;

/// What a component's Component::makeChildren may do while its scene file
/// is loaded: look up what the load has built so far and build more objects
/// under its own object, as if the file had written them there.
class ChildMaking {
public:
    virtual ~ChildMaking() = default;

    /// An object this load has built so far, by a reference path (the
    /// loader's rules: from the scene's roots, or "./", "../" from the
    /// maker's object); null when there is none yet.
    [[nodiscard]] virtual Object* built(const std::string& path) = 0;
    /// Builds `entry`, an OBJECT as a scene file writes it (a prefab instance
    /// with "with" and "set" too), as the next child of the maker's object.
    /// False: the load is refused with the loader's message, and the maker
    /// stops.
    [[nodiscard]] virtual bool add(const nlohmann::json& entry) = 0;
    /// A prefab opened by itself (the authoring tool): the scene that would
    /// place it, and what its objects would find there, is absent.
    [[nodiscard]] virtual bool alone() const = 0;
};

}  // namespace engine
