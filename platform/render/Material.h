#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <glm/glm.hpp>

namespace engine {

/// How an object's surface looks: flat shading with a vertical gradient
/// between a top and a bottom colour, tinted by the main colour.
///
/// A material is shared by reference: every renderer holding the same
/// material shows a change made to it. A renderer's own instance is a clone.
class Material {
public:
    /// The shader the front end uses when a material names none.
    static constexpr const char* kDefaultShader = "FlatGradient";
    /// The property name that stands for the main colour in getColor/setColor.
    static constexpr std::string_view kMainColor = "_Color";

    using ColorMap = std::map<std::string, glm::vec4, std::less<>>;
    using FloatMap = std::map<std::string, float, std::less<>>;

    Material() = default;
    explicit Material(std::string name, std::string shader = kDefaultShader);

    [[nodiscard]] const std::string& name() const noexcept { return name_; }
    void setName(std::string name);
    [[nodiscard]] const std::string& shader() const noexcept { return shader_; }
    void setShader(std::string shader);

    /// The main colour (white unless set).
    [[nodiscard]] glm::vec4 color() const noexcept { return color_; }
    void setColor(glm::vec4 color);

    /// A named colour such as "_TopColor"; "_Color" is the main colour.
    /// A colour never set reads as transparent black.
    [[nodiscard]] glm::vec4 getColor(std::string_view property) const;
    void setColor(std::string_view property, glm::vec4 color);
    [[nodiscard]] bool hasColor(std::string_view property) const;
    [[nodiscard]] const ColorMap& colors() const noexcept { return colors_; }

    /// A named number; one never set reads as 0.
    [[nodiscard]] float getFloat(std::string_view property) const;
    void setFloat(std::string_view property, float value);
    [[nodiscard]] bool hasFloat(std::string_view property) const;
    [[nodiscard]] const FloatMap& floats() const noexcept { return floats_; }

    /// The main texture, by the name the front end knows it by (empty: none).
    [[nodiscard]] const std::string& texture() const noexcept { return texture_; }
    void setTexture(std::string texture);
    /// Offset of the main texture in texture units; scrolling it moves a belt.
    [[nodiscard]] glm::vec2 textureOffset() const noexcept { return textureOffset_; }
    void setTextureOffset(glm::vec2 offset);

    /// Grows by one with every change, so a renderer re-uploads only changed
    /// materials.
    [[nodiscard]] std::uint64_t revision() const noexcept { return revision_; }

    /// A separate copy with every property, under a new name.
    [[nodiscard]] std::shared_ptr<Material> clone(std::string name) const;

private:
    void changed() noexcept { ++revision_; }

    std::string name_;
    std::string shader_ = kDefaultShader;
    glm::vec4 color_{1.0f};
    ColorMap colors_;
    FloatMap floats_;
    std::string texture_;
    glm::vec2 textureOffset_{0.0f};
    std::uint64_t revision_ = 0;
};

}  // namespace engine
