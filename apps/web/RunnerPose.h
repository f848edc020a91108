#pragma once

#include <array>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

namespace race_web {

/// How a runner's figure stands at one moment: joint angles in degrees and
/// a few offsets, in the runner model's own space (feet at the origin, +Y
/// up, facing +Z). Index 0 of each pair is the left limb, 1 the right.
///
/// Signs: a positive swing moves a limb forward (+Z), a positive spread
/// moves it away from the body, a positive bend folds the knee backwards or
/// the elbow forwards, a positive lean tips the torso forward, a positive
/// root pitch tips the whole figure forward about its feet.
struct RunnerPose {
    glm::vec3 rootOffset{0.0f};
    float rootPitch = 0.0f;
    float rootYaw = 0.0f;
    float hipHeight = 1.0f;  ///< of the pelvis above the root
    float lean = 0.0f;
    float sway = 0.0f;
    float headPitch = 0.0f;  ///< positive looks down
    std::array<float, 2> shoulderSwing{0.0f, 0.0f};
    std::array<float, 2> shoulderSpread{8.0f, 8.0f};
    std::array<float, 2> elbowBend{10.0f, 10.0f};
    std::array<float, 2> hipSwing{0.0f, 0.0f};
    std::array<float, 2> hipSpread{2.0f, 2.0f};
    std::array<float, 2> kneeBend{4.0f, 4.0f};

    /// Every number of the pose in a fixed order, for comparing poses.
    [[nodiscard]] std::vector<float> values() const;
};

/// The clips a runner's animation controller can be in (its flags, and
/// "idle" when none is on) that have a pose of their own. "stay" and
/// "restart" stand like "idle"; "up" climbs like "ladder"; "ladderdie" falls
/// like "die".
inline constexpr std::array<std::string_view, 12> kPosedClips{
    "idle", "run", "swim", "crawl", "crouch", "ladder", "jump", "die", "push", "climb", "dance", "loose"};

/// The pose of a clip `clipTime` animation seconds after it began; an
/// unknown clip stands idle.
[[nodiscard]] RunnerPose poseFor(std::string_view clip, float clipTime);

/// The body parts a figure is drawn with.
enum class FigureShape { Box, Sphere };
enum class FigurePaint { Suit, Skin, Dark };

/// One part: a unit cube or a sphere of diameter 1 placed by `transform`
/// in the model's space.
struct FigurePart {
    glm::mat4 transform{1.0f};
    FigureShape shape = FigureShape::Box;
    FigurePaint paint = FigurePaint::Suit;
};

/// The parts of a figure about 2 units tall standing in a pose: torso,
/// head with eyes on its front, upper and lower arms with hands, thighs,
/// shins and feet.
[[nodiscard]] std::vector<FigurePart> buildFigure(const RunnerPose& pose);

}  // namespace race_web
