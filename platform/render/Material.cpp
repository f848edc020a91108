/*
 * Stores a material's properties and counts the changes to them: each setter leads to changed(),
 * which raises the revision even when the new value equals the old. The main colour has its own
 * member, and the calls that take a property name route "_Color" to it, so colors_ never holds
 * that key.
 */
#include "platform/render/Material.h"

#include <utility>

namespace engine {

Material::Material(std::string name, std::string shader)
    : name_(std::move(name)), shader_(std::move(shader)) {}

void Material::setName(std::string name) {
    name_ = std::move(name);
    changed();
}

void Material::setShader(std::string shader) {
    shader_ = std::move(shader);
    changed();
}

void Material::setColor(glm::vec4 color) {
    color_ = color;
    changed();
}

glm::vec4 Material::getColor(std::string_view property) const {
    if (property == kMainColor) return color_;
    const auto it = colors_.find(property);
    return it == colors_.end() ? glm::vec4(0.0f) : it->second;
}

void Material::setColor(std::string_view property, glm::vec4 color) {
    if (property == kMainColor) {
        // This overload already counts the change, so returning straight after keeps it at one
        // step per call.
        setColor(color);
        return;
    }
    colors_.insert_or_assign(std::string(property), color);
    changed();
}

// Tells a stored transparent black from a colour never set, which getColor cannot. The main colour
// counts as present even when nobody has set it.
bool Material::hasColor(std::string_view property) const {
    return property == kMainColor || colors_.find(property) != colors_.end();
}

float Material::getFloat(std::string_view property) const {
    const auto it = floats_.find(property);
    return it == floats_.end() ? 0.0f : it->second;
}

void Material::setFloat(std::string_view property, float value) {
    floats_.insert_or_assign(std::string(property), value);
    changed();
}

bool Material::hasFloat(std::string_view property) const {
    return floats_.find(property) != floats_.end();
}

void Material::setTexture(std::string texture) {
    texture_ = std::move(texture);
    changed();
}

void Material::setTextureOffset(glm::vec2 offset) {
    textureOffset_ = offset;
    changed();
}

std::shared_ptr<Material> Material::clone(std::string name) const {
    auto copy = std::make_shared<Material>(*this);
    copy->name_ = std::move(name);
    // The copy brought the source's count along; the clone starts its own from 0.
    copy->revision_ = 0;
    return copy;
}

}  // namespace engine
