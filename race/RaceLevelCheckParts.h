#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/FieldCodec.h"

namespace engine {
class Component;
struct CourseEvent;
class Object;
struct LoadedScene;
}  // namespace engine

namespace race {

class gamemanager;

/// What the checks of a race level share: the scene, where faults go, and
/// reading behaviours by their registered names (the obstacle and AI
/// behaviours live in modules built on this one, so they are read through
/// their fields as a level file states them).
class LevelCheckContext {
public:
    LevelCheckContext(const engine::LoadedScene& scene, std::string file) : scene_(scene), file_(std::move(file)) {}

    [[nodiscard]] const engine::LoadedScene& scene() const noexcept { return scene_; }

    /// One fault: the file, the object (when there is one) and what to change.
    void fault(const engine::Object* at, const std::string& message);
    /// A design weakness the level can be played with (it is tuned in the
    /// level data, not refused): reported in the same form.
    void warn(const engine::Object* at, const std::string& message);
    [[nodiscard]] std::vector<std::string> take() { return std::move(faults_); }
    /// Above how many hits in a row by one obstacle, from a moment of its
    /// cycle, a respawn point is warned of (0: only an endless loop is).
    [[nodiscard]] int mostRepeatedHits() const noexcept { return mostRepeatedHits_; }
    void setMostRepeatedHits(int hits) noexcept { mostRepeatedHits_ = hits; }
    [[nodiscard]] std::vector<std::string> takeWarnings() { return std::move(warnings_); }

    /// The first object of the scene with this name, or nullptr.
    [[nodiscard]] const engine::Object* named(std::string_view name) const;
    /// The object at a path of names from the roots (as references are written), or nullptr.
    [[nodiscard]] const engine::Object* atPath(std::string_view path) const;

private:
    const engine::LoadedScene& scene_;
    std::string file_;
    std::vector<std::string> faults_;
    std::vector<std::string> warnings_;
    int mostRepeatedHits_ = 0;
};

/// The first component of `object` registered as `type`, or nullptr.
[[nodiscard]] const engine::Component* componentOf(const engine::Object& object, std::string_view type);
/// A field of a component as the level file would hold it (null when the type has no such field).
[[nodiscard]] engine::Json fieldOf(const engine::Component& component, std::string_view field);
/// The object a reference field names, or nullptr.
[[nodiscard]] const engine::Object* referenceOf(const LevelCheckContext& level, const engine::Component& component,
                                                std::string_view field);

/// The course design checks: respawn points clear of every knock-back
/// obstacle, knock-back obstacles that a waiting runner can pass, and
/// obstacles and props that reach a lane runners use.
void checkCourseDesign(LevelCheckContext& level, const gamemanager& session, const engine::Object& runners);

/// The HUD check: laid out by the page's rules (HudLayout) at each of its
/// screens, nothing the HUD shows at once collides or runs off the screen.
void checkHudLayout(LevelCheckContext& level);

/// The colour check: every knock-back obstacle stands out from the track it
/// stands on, in the colours the level's start theme gives them (warnings).
void checkObstacleContrast(LevelCheckContext& level);

/// The WCAG contrast ratio of two colours in sRGB (1 to 21; alpha ignored).
[[nodiscard]] double contrastRatio(glm::vec3 a, glm::vec3 b) noexcept;

/// The course events' calls: each operation is one that a runner on the
/// course has, with the transform it needs.
void checkCourseEvents(LevelCheckContext& level, const engine::Object& runners);

/// A number as messages show it (four significant digits).
[[nodiscard]] std::string shortNumber(double value);
/// Where a course event sits, as its file states it: "at 0.3" or "near (x, y, z)".
[[nodiscard]] std::string eventPlace(const engine::CourseEvent& event);

/// Operations a course event may call that knock the passing runner back.
[[nodiscard]] bool knocksBack(std::string_view operation) noexcept;

}  // namespace race
