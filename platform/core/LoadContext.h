#pragma once

#include <functional>
#include <optional>
#include <string>

namespace engine {

class Object;

/// What a field reader may ask of the scene loader while a scene is built.
class LoadContext {
public:
    /// Called once the whole scene exists, with the object the path names.
    /// Returns an error message when the object does not suit the field.
    using Assign = std::function<std::optional<std::string>(Object& target)>;

    virtual ~LoadContext() = default;
    /// Resolves an object path after every object of the scene exists.
    virtual void resolveLater(std::string path, Assign assign) = 0;
};

}  // namespace engine
