/*
 * Turns an animation clip's name and time into joint angles, then into a list of placed boxes and
 * spheres that make up a figure. poseFor() picks one of the pose functions, each of which depends
 * on nothing but the time, so equal inputs give equal poses. buildFigure() walks the joints from
 * root to pelvis to limbs, each frame inheriting its parent's turns. Angles are in degrees, index
 * 0 is the left side at negative X, and the figure faces positive Z.
 */
#include "apps/web/RunnerPose.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace race_web {

namespace {

constexpr float kTau = 6.2831853f;

// Figure measurements (model units).
constexpr float kThigh = 0.5f, kShin = 0.46f;
// Half widths are measured from the body's centre line and multiplied by a side of -1 or +1.
constexpr float kHipHalfWidth = 0.15f;
constexpr float kTorsoHeight = 0.62f;
// The shoulders sit 0.06 below the top of the torso, where the neck starts.
constexpr float kShoulderHalfWidth = 0.36f, kShoulderHeight = 0.56f;
constexpr float kUpperArm = 0.36f, kForearm = 0.32f;
constexpr float kHeadSize = 0.44f;

// The phase counts whole cycles, not radians: 0.25 shifts the sine by a quarter turn.
float wave(float t, float hertz, float phase = 0.0f) { return std::sin(kTau * (hertz * t + phase)); }
// Goes from 0 to 1 over `seconds` and then stays at 1, so one-shot poses hold their end state
// however long the clip runs.
float rise(float t, float seconds) { return std::clamp(t / seconds, 0.0f, 1.0f); }

/// Alternate limbs: left does +a, right does -a.
std::array<float, 2> opposed(float base, float a) { return {base + a, base - a}; }

RunnerPose standing(float t) {
    RunnerPose p;
    p.hipHeight = 1.0f + 0.01f * wave(t, 0.5f);
    p.shoulderSpread = {8.0f + 2.0f * wave(t, 0.5f), 8.0f + 2.0f * wave(t, 0.5f)};
    return p;
}

RunnerPose running(float t) {
    RunnerPose p;
    const float s = wave(t, 1.6f);
    p.lean = 12.0f;
    // Using the absolute value dips the hips twice per stride, from 0.98 down to 0.93 when the
    // legs are furthest apart.
    p.hipHeight = 0.98f - 0.05f * std::abs(s);
    p.hipSwing = opposed(5.0f, 38.0f * s);
    // A knee folds further only while its own leg is behind: at s = -1 the left hip is at -33 and
    // its knee at 70, while the right knee stays at 25.
    p.kneeBend = {25.0f + 45.0f * std::max(0.0f, -s), 25.0f + 45.0f * std::max(0.0f, s)};
    // The negative sign moves each arm against the leg on its own side.
    p.shoulderSwing = opposed(0.0f, -45.0f * s);
    p.elbowBend = {85.0f, 85.0f};
    return p;
}

RunnerPose swimming(float t) {
    RunnerPose p;
    // Lying forward in the water, arms turning over like a windmill.
    p.rootPitch = 80.0f;
    // The root pitch turns the body about its ground point and so throws it forward; the negative
    // Z offset brings it back over the runner's position.
    p.rootOffset = {0.0f, 0.25f, -0.9f};
    p.headPitch = -50.0f;
    // One arm turn takes 1.25 seconds. At t = 0.5 the left arm is at 144 degrees and the right at
    // 324; the wrap from 360 to 0 is invisible because both are the same rotation.
    const float stroke = 360.0f * std::fmod(t * 0.8f, 1.0f);
    p.shoulderSwing = {stroke, stroke + 180.0f};
    p.elbowBend = {15.0f, 15.0f};
    p.hipSwing = opposed(0.0f, 15.0f * wave(t, 3.0f));
    p.kneeBend = {10.0f, 10.0f};
    p.sway = 8.0f * wave(t, 0.8f);
    return p;
}

RunnerPose crawling(float t) {
    RunnerPose p;
    // On hands and knees under the tunnel roof.
    const float s = wave(t, 1.2f);
    // Equal to the thigh length, so nearly upright thighs put the knees at ground level.
    p.hipHeight = 0.5f;
    p.lean = 78.0f;
    p.headPitch = -55.0f;
    // The legs hang from the leaned pelvis, so their swing must cancel the lean: 88 against 78
    // leaves the thighs about 10 degrees forward of vertical. Changing the lean means changing the
    // hip and shoulder bases with it.
    p.hipSwing = opposed(88.0f, 12.0f * s);
    p.kneeBend = {92.0f, 92.0f};
    p.shoulderSwing = opposed(80.0f, -14.0f * s);
    p.elbowBend = {5.0f, 5.0f};
    return p;
}

RunnerPose crouching(float t) {
    RunnerPose p;
    // Low duck-walk under the bars.
    const float s = wave(t, 1.3f);
    p.hipHeight = 0.62f;
    p.lean = 38.0f;
    p.headPitch = -25.0f;
    p.hipSwing = opposed(70.0f, 18.0f * s);
    // Each knee folds most, to 120 degrees, as its own thigh comes furthest forward.
    p.kneeBend = {110.0f + 10.0f * s, 110.0f - 10.0f * s};
    p.shoulderSwing = opposed(35.0f, -20.0f * s);
    p.elbowBend = {60.0f, 60.0f};
    return p;
}

RunnerPose laddering(float t) {
    RunnerPose p;
    // Facing the rungs: hands above the head, knees high, turn about.
    const float s = wave(t, 1.1f);
    p.headPitch = -20.0f;
    // Arm and opposite leg rise together: at s = 1 the left arm is at 183 with its elbow nearly
    // straight at 10, while the right hip is lifted to 65 and its knee bent to 100.
    p.shoulderSwing = opposed(165.0f, 18.0f * s);
    p.shoulderSpread = {18.0f, 18.0f};
    p.elbowBend = {35.0f - 25.0f * s, 35.0f + 25.0f * s};
    p.hipSwing = opposed(35.0f, -30.0f * s);
    p.kneeBend = {70.0f - 30.0f * s, 70.0f + 30.0f * s};
    return p;
}

RunnerPose jumping(float t) {
    RunnerPose p;
    // Up and over: an arc with the legs tucked and the arms thrown up.
    const float u = rise(t, 0.5f);
    // The arc peaks at 1.1 after 0.25 seconds and is back at the ground after 0.5. The limbs do
    // not depend on time, so a longer clip keeps the tucked pose there.
    p.rootOffset = {0.0f, 1.1f * std::sin(3.14159f * u), 0.0f};
    p.lean = 10.0f;
    p.hipSwing = {60.0f, 40.0f};
    p.kneeBend = {95.0f, 75.0f};
    p.shoulderSwing = {150.0f, 150.0f};
    p.shoulderSpread = {35.0f, 35.0f};
    p.elbowBend = {20.0f, 20.0f};
    return p;
}

RunnerPose falling(float t) {
    RunnerPose p;
    // Knocked flat on the back, arms and legs out.
    const float u = rise(t, 0.35f);
    // A negative pitch tips the figure backwards. Halfway through, at 0.175 seconds, it is at -44
    // degrees.
    p.rootPitch = -88.0f * u;
    // The torso is 0.34 deep, so lifting the root by 0.2 keeps the back of the lying figure from
    // sinking into the ground.
    p.rootOffset = {0.0f, 0.2f * u, 0.0f};
    p.headPitch = -20.0f * u;
    p.shoulderSwing = {30.0f * u, 30.0f * u};
    p.shoulderSpread = {8.0f + 70.0f * u, 8.0f + 70.0f * u};
    p.hipSpread = {2.0f + 20.0f * u, 2.0f + 20.0f * u};
    p.kneeBend = {4.0f + 20.0f * u, 4.0f + 20.0f * u};
    return p;
}

RunnerPose pushing(float t) {
    RunnerPose p;
    // Leaning into the crowd with both arms straight ahead, big slow steps.
    const float s = wave(t, 0.9f);
    p.lean = 32.0f;
    p.hipHeight = 0.92f;
    p.headPitch = -20.0f;
    p.hipSwing = opposed(-5.0f, 28.0f * s);
    p.kneeBend = {30.0f + 25.0f * std::max(0.0f, -s), 30.0f + 25.0f * std::max(0.0f, s)};
    p.shoulderSwing = {95.0f, 95.0f};
    // A negative spread draws the arms inward, towards each other.
    p.shoulderSpread = {-4.0f, -4.0f};
    p.elbowBend = {15.0f, 15.0f};
    return p;
}

RunnerPose climbing(float t) {
    RunnerPose p;
    // Scrambling up a ledge: leaning in, one arm reaching while the other pulls.
    const float s = wave(t, 1.4f);
    p.lean = 28.0f;
    p.hipHeight = 0.9f;
    p.headPitch = -35.0f;
    // Arms range from 65 to 175 degrees, and the hips run against them, so the left arm is highest
    // when the right knee is.
    p.shoulderSwing = opposed(120.0f, 55.0f * s);
    p.elbowBend = {40.0f + 30.0f * s, 40.0f - 30.0f * s};
    p.hipSwing = opposed(50.0f, -35.0f * s);
    p.kneeBend = {95.0f - 25.0f * s, 95.0f + 25.0f * s};
    return p;
}

RunnerPose dancing(float t) {
    RunnerPose p;
    // Celebration: hips swaying, arms waving overhead, a hop on the beat.
    const float s = wave(t, 1.0f);
    p.rootYaw = 25.0f * s;
    // The quarter-cycle phase puts the top of each hop at the middle of the sway and the landings
    // at its two ends, giving two hops per sway cycle.
    p.rootOffset = {0.0f, 0.12f * std::abs(wave(t, 1.0f, 0.25f)), 0.0f};
    p.sway = 12.0f * s;
    p.headPitch = -10.0f;
    p.shoulderSwing = {10.0f, 10.0f};
    p.shoulderSpread = {140.0f + 25.0f * s, 140.0f - 25.0f * s};
    p.elbowBend = {30.0f, 30.0f};
    p.hipSpread = {10.0f, 10.0f};
    p.kneeBend = {15.0f + 15.0f * s, 15.0f - 15.0f * s};
    return p;
}

RunnerPose losing(float t) {
    RunnerPose p;
    // Down on both knees, head hung, hands to the face.
    p.hipHeight = 0.5f;
    // The lean also tilts the thighs back, since the hips are carried by the pelvis; the slow wave
    // rocks the whole kneeling body between 15 and 21 degrees.
    p.lean = 18.0f + 3.0f * wave(t, 0.6f);
    p.headPitch = 40.0f;
    p.hipSwing = {0.0f, 0.0f};
    p.kneeBend = {92.0f, 92.0f};
    p.shoulderSwing = {40.0f, 40.0f};
    p.shoulderSpread = {12.0f, 12.0f};
    p.elbowBend = {130.0f, 130.0f};
    return p;
}

// Part transforms, built down the chain of joints.
glm::mat4 turn(glm::mat4 m, float degrees, glm::vec3 axis) {
    return glm::rotate(m, glm::radians(degrees), axis);
}

/// A box hanging down from a joint frame: `length` long, `thickness` across.
glm::mat4 hanging(const glm::mat4& joint, float length, glm::vec2 thickness) {
    // Expects a unit shape centred on its origin: moving down half the length puts its top end on
    // the joint. The scale goes into the returned matrix only, so the joint frame stays unscaled
    // for the next part in the chain.
    return glm::scale(glm::translate(joint, {0.0f, -length / 2, 0.0f}), {thickness.x, length, thickness.y});
}

/// Turns a joint frame whose part hangs down: swing forward about X, spread
/// outward about Z (`side` is -1 for the left, +1 for the right).
glm::mat4 limbJoint(const glm::mat4& at, float swing, float spread, float side) {
    // The swing is negated because a positive turn about X carries a hanging part backwards.
    // Multiplying the spread by the side makes positive values point outward on both sides.
    return turn(turn(at, side * spread, {0, 0, 1}), -swing, {1, 0, 0});
}

}  // namespace

// Flattens the pose in a fixed order, so two poses can be matched number by number. Hip height is
// multiplied by 100 to bring it to the scale of the angles: a dip of 0.05 becomes 5. The root
// offset stays in model units.
std::vector<float> RunnerPose::values() const {
    std::vector<float> v{rootOffset.x, rootOffset.y, rootOffset.z, rootPitch, rootYaw,
                         hipHeight * 100.0f, lean, sway, headPitch};
    for (const auto* pair : {&shoulderSwing, &shoulderSpread, &elbowBend, &hipSwing, &hipSpread, &kneeBend})
        v.insert(v.end(), pair->begin(), pair->end());
    return v;
}

// Names must match exactly, and any other name, the empty one included, gives the standing pose.
// Negative times count as 0.
RunnerPose poseFor(std::string_view clip, float clipTime) {
    const float t = std::max(0.0f, clipTime);
    if (clip == "run") return running(t);
    if (clip == "swim") return swimming(t);
    if (clip == "crawl") return crawling(t);
    if (clip == "crouch") return crouching(t);
    if (clip == "ladder" || clip == "up") return laddering(t);
    if (clip == "jump") return jumping(t);
    if (clip == "die" || clip == "ladderdie") return falling(t);
    if (clip == "push") return pushing(t);
    if (clip == "climb") return climbing(t);
    if (clip == "dance") return dancing(t);
    if (clip == "loose") return losing(t);
    return standing(t);
}

// Adds the same 16 parts in the same order for any pose: torso, head, two eyes, then arm and leg
// for the left side and for the right.
std::vector<FigurePart> buildFigure(const RunnerPose& pose) {
    std::vector<FigurePart> parts;
    auto add = [&parts](const glm::mat4& m, FigureShape shape, FigurePaint paint) {
        parts.push_back({m, shape, paint});
    };
    glm::mat4 root = glm::translate(glm::mat4(1.0f), pose.rootOffset);
    // Yaw is applied outside pitch, so the figure tips along the direction it has turned to. Both
    // pivot on the ground point, not the hips.
    root = turn(turn(root, pose.rootYaw, {0, 1, 0}), pose.rootPitch, {1, 0, 0});
    const glm::mat4 pelvis =
        turn(turn(glm::translate(root, {0.0f, pose.hipHeight, 0.0f}), pose.sway, {0, 0, 1}), pose.lean, {1, 0, 0});

    add(glm::scale(glm::translate(pelvis, {0.0f, kTorsoHeight / 2, 0.0f}), {0.56f, kTorsoHeight, 0.34f}),
        FigureShape::Box, FigurePaint::Suit);
    // The neck inherits the lean, which is why strongly leaning poses give the head a negative
    // pitch to look ahead.
    const glm::mat4 neck = turn(glm::translate(pelvis, {0.0f, kTorsoHeight, 0.0f}), pose.headPitch, {1, 0, 0});
    const glm::mat4 head = glm::translate(neck, {0.0f, kHeadSize / 2 + 0.02f, 0.0f});
    add(glm::scale(head, glm::vec3(kHeadSize)), FigureShape::Sphere, FigurePaint::Skin);
    for (float side : {-1.0f, 1.0f})
        add(glm::scale(glm::translate(head, {side * 0.09f, 0.04f, kHeadSize / 2 - 0.02f}), {0.07f, 0.1f, 0.05f}),
            FigureShape::Box, FigurePaint::Dark);

    for (int i = 0; i < 2; ++i) {
        const float side = i == 0 ? -1.0f : 1.0f;
        const glm::mat4 shoulder = limbJoint(
            glm::translate(pelvis, {side * kShoulderHalfWidth, kShoulderHeight, 0.0f}), pose.shoulderSwing[i],
            pose.shoulderSpread[i], side);
        add(hanging(shoulder, kUpperArm, {0.15f, 0.15f}), FigureShape::Box, FigurePaint::Suit);
        // The elbow turns the forearm forward with a negative angle, while the knee below uses a
        // positive one to fold the shin back.
        const glm::mat4 elbow = turn(glm::translate(shoulder, {0.0f, -kUpperArm, 0.0f}), -pose.elbowBend[i], {1, 0, 0});
        add(hanging(elbow, kForearm, {0.13f, 0.13f}), FigureShape::Box, FigurePaint::Suit);
        add(glm::scale(glm::translate(elbow, {0.0f, -kForearm - 0.05f, 0.0f}), glm::vec3(0.15f)), FigureShape::Sphere,
            FigurePaint::Skin);

        const glm::mat4 hip =
            limbJoint(glm::translate(pelvis, {side * kHipHalfWidth, 0.0f, 0.0f}), pose.hipSwing[i], pose.hipSpread[i], side);
        add(hanging(hip, kThigh, {0.21f, 0.21f}), FigureShape::Box, FigurePaint::Suit);
        const glm::mat4 knee = turn(glm::translate(hip, {0.0f, -kThigh, 0.0f}), pose.kneeBend[i], {1, 0, 0});
        add(hanging(knee, kShin, {0.18f, 0.18f}), FigureShape::Box, FigurePaint::Suit);
        // The foot is shifted 0.06 along Z so that it sticks out in front of the ankle.
        add(glm::scale(glm::translate(knee, {0.0f, -kShin - 0.02f, 0.06f}), {0.2f, 0.08f, 0.3f}), FigureShape::Box,
            FigurePaint::Dark);
    }
    return parts;
}

}  // namespace race_web
