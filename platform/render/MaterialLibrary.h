#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/Material.h"

namespace engine {

/// The game's materials by name; a world service (`world.setService<MaterialLibrary>`)
/// that mesh renderers take their shared materials from.
///
/// A material file is JSON:
///
///   {"materials": [{"name": "Ground", "shader": "FlatGradient",
///                   "color": [r, g, b, a],
///                   "colors": {"_TopColor": [r, g, b, a], "_BottomColor": [r, g, b, a]},
///                   "floats": {"_Glossiness": 0.5},
///                   "texture": "belt", "offset": [u, v]}, ...]}
///
/// Only "name" is required. A bad file is refused whole, with one message
/// naming the file, the material and the key; the library is then unchanged.
class MaterialLibrary {
public:
    /// Adds the materials of a file. Returns an error message.
    [[nodiscard]] std::optional<std::string> loadFile(const std::string& path);
    /// Adds the materials of JSON text; `label` names it in messages.
    [[nodiscard]] std::optional<std::string> loadText(std::string_view text, const std::string& label);

    /// The material of this name, or null.
    [[nodiscard]] std::shared_ptr<Material> find(std::string_view name) const;
    [[nodiscard]] bool contains(std::string_view name) const;
    /// The material of this name, made with default properties if there is none.
    [[nodiscard]] std::shared_ptr<Material> getOrCreate(std::string_view name);
    /// Adds a material under its own name; false (nothing changes) when the
    /// name is empty or taken, or the material is null.
    bool add(std::shared_ptr<Material> material);

    [[nodiscard]] std::vector<std::string> names() const;
    [[nodiscard]] std::size_t size() const noexcept { return materials_.size(); }

private:
    using Map = std::map<std::string, std::shared_ptr<Material>, std::less<>>;

    std::optional<std::string> readAll(std::string_view text, Map& out) const;

    Map materials_;
};

}  // namespace engine
