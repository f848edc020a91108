#pragma once

#include <cstdint>
#include <optional>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/spline/SplinePath.h"
#include "platform/ui/Slider.h"

namespace race {

/// A runner's progress meter on the race HUD, 0..100.
///
/// A runner that follows a course is measured along it: the course length
/// it has covered, plus how far past the course's end it has got in the push
/// arena, over the course length plus the arena up to `PlatformB`. Straight
/// distances would rank runners wrongly on a course that turns or climbs (one
/// beyond a bend can be nearer the start point than one before it). A runner
/// without a course is measured as the straight distance from `PlatformA` over
/// the `PlatformA`-to-`PlatformB` distance.
class SliderScript final : public engine::Component {
public:
    engine::Ref<engine::Slider> mainSlider;  ///< the meter's own widget
    float platformDistance = 0.0f;           ///< start point to end point
    float Progress = 0.0f;                   ///< runner's distance from the start over platformDistance
    engine::Ref<engine::Object> PlatformA;   ///< the course's start point
    engine::Ref<engine::Object> PlatformB;   ///< the course's end point
    engine::Ref<engine::Object> Player;      ///< the meter's runner
    bool isPlayer = false;                   ///< the player's meter

    void onStart() override;
    void onFrame() override;
    /// The meter's held value, which the ranking uses.
    [[nodiscard]] float value() const;

private:
    /// The last course lookup of a runner off its follower. A runner standing
    /// still (stopped, or done in the arena) asks the same question every
    /// frame, and the search is the costliest part of the meter; one that
    /// moves asks about a point near the last, and the search starts there.
    struct CourseLookup {
        std::uint64_t path = 0;
        glm::vec3 point{0.0f};
        double at = 0.0;
        engine::SplinePath::NearestSeed seed;
    };

    /// Where the course ends and which way it heads there, for the path it was read from.
    struct CourseEnd {
        std::uint64_t path = 0;
        glm::vec3 end{0.0f};
        glm::vec3 heading{0.0f};
    };

    [[nodiscard]] std::optional<float> alongCourse();
    [[nodiscard]] const CourseEnd& endOf(const engine::SplinePath& path);
    [[nodiscard]] double nearestOnCourse(const engine::SplinePath& path, glm::vec3 point);

    CourseLookup lastLookup_;
    CourseEnd courseEnd_;
};

}  // namespace race
