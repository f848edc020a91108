// The colour check of a race level: a knock-back obstacle the player cannot
// tell from the track is one they cannot react to.

#include <cmath>
#include <optional>
#include <string>

#include "platform/core/Object.h"
#include "platform/core/SceneLoader.h"
#include "platform/core/World.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/Material.h"
#include "platform/render/MaterialLibrary.h"
#include "platform/render/MeshRenderer.h"
#include "race/CourseBuilder.h"
#include "race/ObstacleNumber.h"
#include "race/RaceLevelCheckParts.h"
#include "race/ThemeColors.h"

namespace race {

namespace {

/// Below this the obstacle is said to blend in: WCAG's ratio for large text
/// and graphical objects (1.4.11), which an obstacle seen from the chase
/// camera is.
constexpr double kLeastContrast = 3.0;

/// Colours as the level draws them once its start theme is applied.
class Palette {
public:
    explicit Palette(const LevelCheckContext& level) {
        for (const auto& object : level.scene().objects) {
            if (library_ == nullptr) library_ = object->world().service<engine::MaterialLibrary>();
            for (const auto& component : object->components())
                if (theme_ == nullptr) theme_ = dynamic_cast<const ThemeColors*>(component.get());
        }
    }

    [[nodiscard]] bool known() const noexcept { return library_ != nullptr; }

    /// A material's colour halfway up its gradient: the renderer draws the
    /// material's main colour times its "_TopColor" to "_BottomColor"
    /// gradient (white when it has none).
    [[nodiscard]] std::optional<glm::vec3> drawn(const std::string& material) const {
        const auto found = library_ != nullptr ? library_->find(material) : nullptr;
        if (!found) return std::nullopt;
        const glm::vec4 tint = property(*found, engine::Material::kMainColor);
        const glm::vec4 top = property(*found, "_TopColor");
        const glm::vec4 bottom = property(*found, "_BottomColor");
        return glm::vec3(tint) * glm::vec3(0.5f * (top + bottom));
    }

private:
    [[nodiscard]] glm::vec4 property(const engine::Material& material, std::string_view name) const {
        if (theme_ != nullptr)
            if (auto themed = theme_->startColor(material.name(), name)) return *themed;
        if (name == engine::Material::kMainColor) return material.color();
        return material.hasColor(name) ? material.getColor(name) : glm::vec4(1.0f);
    }

    const engine::MaterialLibrary* library_ = nullptr;
    const ThemeColors* theme_ = nullptr;
};

double luminance(glm::vec3 c) noexcept {
    const auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c.x) + 0.7152 * linear(c.y) + 0.0722 * linear(c.z);
}

bool hasEnemy(const engine::Object& object) {
    if (object.compareTag("enemy")) return true;
    for (std::size_t i = 0; i < object.childCount(); ++i)
        if (hasEnemy(*object.child(i))) return true;
    return false;
}

/// The best contrast against `track` among the parts drawn under `object`.
double bestContrast(const engine::Object& object, const Palette& palette, glm::vec3 track) {
    double best = 0.0;
    for (const auto& component : object.components()) {
        std::optional<glm::vec3> colour;
        if (const auto* mesh = dynamic_cast<const engine::MeshRenderer*>(component.get()))
            colour = palette.drawn(mesh->materialName);
        if (const auto* line = dynamic_cast<const engine::LineRenderer*>(component.get()))
            colour = glm::vec3(line->color);
        if (colour) best = std::max(best, contrastRatio(*colour, track));
    }
    for (std::size_t i = 0; i < object.childCount(); ++i)
        best = std::max(best, bestContrast(*object.child(i), palette, track));
    return best;
}

/// The outermost object of each numbered obstacle (a dropper, not each of its
/// stones) that knocks runners back.
bool isKnockBackObstacle(const engine::Object& object) {
    const auto number = obstacleNumber(object.name());
    if (!number) return false;
    if (const engine::Object* parent = object.parent(); parent != nullptr && obstacleNumber(parent->name()) == number)
        return false;
    return hasEnemy(object);
}

}  // namespace

double contrastRatio(glm::vec3 a, glm::vec3 b) noexcept {
    const double la = luminance(glm::clamp(a, 0.0f, 1.0f));
    const double lb = luminance(glm::clamp(b, 0.0f, 1.0f));
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// An obstacle stands out when one of its parts does: the player spots it by
// its most visible piece (a laser's beam, a glove), not by its post.
void checkObstacleContrast(LevelCheckContext& level) {
    const Palette palette(level);
    if (!palette.known()) return;  // no material library: nothing is drawn to compare
    const auto track = palette.drawn(CourseBuilder::kTrackMaterial);
    if (!track) return;
    for (const auto& object : level.scene().objects) {
        if (!isKnockBackObstacle(*object)) continue;
        const double contrast = bestContrast(*object, palette, *track);
        if (contrast >= kLeastContrast) continue;
        level.warn(object.get(), "this knock-back obstacle hardly stands out from the track: its colours reach a "
                                 "contrast of " + shortNumber(contrast) + ":1 against the track's (\"" +
                                 CourseBuilder::kTrackMaterial + "\" in the level's theme), at least " +
                                 shortNumber(kLeastContrast) + ":1 is needed; change the theme's track colour "
                                 "or the obstacle's material");
    }
}

}  // namespace race
