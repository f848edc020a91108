/*
 * Starts from the default sky and overwrites each colour the material has on its own, dropping its
 * alpha; a null library yields the defaults untouched.
 */
#include "apps/web/SkyColors.h"

#include "platform/render/MaterialLibrary.h"

namespace race_web {

SkyColors skyColorsOf(const engine::MaterialLibrary* library) {
    SkyColors sky;
    if (library == nullptr) return sky;
    const auto material = library->find("Sky");
    if (material == nullptr) return sky;
    if (material->hasColor("_TopColor")) sky.zenith = glm::vec3(material->getColor("_TopColor"));
    if (material->hasColor("_BottomColor")) sky.horizon = glm::vec3(material->getColor("_BottomColor"));
    return sky;
}

}  // namespace race_web
