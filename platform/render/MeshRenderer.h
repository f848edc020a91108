#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"
#include "platform/render/Material.h"

namespace engine {

/// The built-in meshes level objects are made of (unit sized, centred).
enum class MeshPrimitive { Cube, Sphere, Capsule, Cylinder, Plane, Quad };

template <>
struct EnumNames<MeshPrimitive> {
    static constexpr std::array<std::pair<const char*, MeshPrimitive>, 6> entries{{
        {"Cube", MeshPrimitive::Cube},
        {"Sphere", MeshPrimitive::Sphere},
        {"Capsule", MeshPrimitive::Capsule},
        {"Cylinder", MeshPrimitive::Cylinder},
        {"Plane", MeshPrimitive::Plane},
        {"Quad", MeshPrimitive::Quad},
    }};
};

/// Draws its object as a primitive mesh with a material.
///
/// The shared material is the library's asset: changing it recolours every
/// object that draws it. material() gives this object its own copy (made on
/// first use, once) and from then on the object draws that copy, so a change
/// to it recolours this object only; the shared asset stays as it was.
class MeshRenderer final : public Component {
public:
    MeshPrimitive mesh = MeshPrimitive::Cube;
    /// The shared material's name in the world's material library ("material"
    /// in scene files). Changing it in code takes effect at the next material
    /// call, and drops the own instance.
    std::string materialName;

    void onCreate() override;
    [[nodiscard]] std::optional<FieldError> validate() const override;

    /// The asset this renderer was given; never the own instance. Null only
    /// when no material is named.
    [[nodiscard]] const std::shared_ptr<Material>& sharedMaterial();
    /// This object's own instance, cloned from the shared material on the first
    /// call (or made fresh when there is none).
    Material& material();
    /// Draws another shared material; the own instance, if any, is dropped.
    void setSharedMaterial(std::shared_ptr<Material> material);

    /// True once material() has made this object's own instance.
    [[nodiscard]] bool hasInstance() const noexcept { return instance_ != nullptr; }
    /// What is drawn: the own instance if there is one, else the shared
    /// material (null when there is neither).
    [[nodiscard]] const Material* drawnMaterial();

private:
    void resolve();

    std::shared_ptr<Material> shared_;
    std::shared_ptr<Material> instance_;
    std::optional<std::string> resolvedName_;  ///< materialName when shared_ was taken
};

}  // namespace engine
