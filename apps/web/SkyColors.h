#pragma once

#include <glm/glm.hpp>

namespace engine {
class MaterialLibrary;
}

namespace race_web {

/// The colours of the sky behind a level: the zenith overhead and the
/// horizon, which is also the colour of the fog and of the cleared screen.
struct SkyColors {
    glm::vec3 zenith{0.28f, 0.56f, 0.93f};
    glm::vec3 horizon{0.80f, 0.90f, 0.99f};

    /// Below the horizon, past the end of the ground: a shade darker than the
    /// horizon and leaning to the zenith, so that it suits any theme without
    /// a colour of its own.
    [[nodiscard]] glm::vec3 below() const { return glm::mix(horizon, zenith, 0.3f) * 0.9f; }
};

/// The sky of the library's "Sky" material, so that a level's theme recolours
/// it like any other material: "_TopColor" is the zenith and "_BottomColor"
/// the horizon. A colour the material lacks, or a library without "Sky",
/// keeps the clear day above.
[[nodiscard]] SkyColors skyColorsOf(const engine::MaterialLibrary* library);

}  // namespace race_web
