#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <cmath>
#include <tuple>
#include <vector>

#include "apps/web/FixedStepClock.h"
#include "apps/web/FrameStats.h"
#include "apps/web/MeshFactory.h"
#include "apps/web/RunnerPose.h"

namespace race_web {
namespace {

// Starts inside out, so the first point added sets both corners. With no points low stays above
// high, and the size comes out negative.
struct Bounds {
    glm::vec3 low{1e9f};
    glm::vec3 high{-1e9f};
    void add(glm::vec3 p) {
        low = glm::min(low, p);
        high = glm::max(high, p);
    }
};

Bounds boundsOf(const MeshData& mesh) {
    Bounds b;
    for (const MeshVertex& v : mesh.vertices) b.add(v.position);
    return b;
}

/// How far apart two poses are: the largest difference of any joint.
float difference(const RunnerPose& a, const RunnerPose& b) {
    const auto x = a.values(), y = b.values();
    float most = 0.0f;
    for (std::size_t i = 0; i < x.size(); ++i) most = std::max(most, std::abs(x[i] - y[i]));
    return most;
}

/// Where a figure reaches, from the corners of its parts.
Bounds reach(const std::vector<FigurePart>& parts) {
    Bounds b;
    // Every part is a unit cube about its own origin, placed by its transform. Its eight corners
    // are enough for the bounds, since a cube under such a transform reaches no further than they
    // do; the 1 as fourth coordinate makes the translation count.
    for (const FigurePart& part : parts)
        for (float x : {-0.5f, 0.5f})
            for (float y : {-0.5f, 0.5f})
                for (float z : {-0.5f, 0.5f}) b.add(glm::vec3(part.transform * glm::vec4(x, y, z, 1.0f)));
    return b;
}

TEST(MeshFactoryTest, PrimitivesHaveTheLevelsSizesAndOutwardFlatNormals) {
    struct Case {
        engine::MeshPrimitive primitive;
        glm::vec3 low, high;
        bool closed;  ///< a solid whose normals all point away from its centre
    };
    const std::vector<Case> cases = {
        {engine::MeshPrimitive::Cube, glm::vec3(-0.5f), glm::vec3(0.5f), true},
        {engine::MeshPrimitive::Sphere, glm::vec3(-0.5f), glm::vec3(0.5f), true},
        {engine::MeshPrimitive::Capsule, {-0.5f, -1.0f, -0.5f}, {0.5f, 1.0f, 0.5f}, true},
        {engine::MeshPrimitive::Cylinder, {-0.5f, -1.0f, -0.5f}, {0.5f, 1.0f, 0.5f}, true},
        {engine::MeshPrimitive::Plane, {-5.0f, 0.0f, -5.0f}, {5.0f, 0.0f, 5.0f}, false},
        {engine::MeshPrimitive::Quad, {-0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.primitive));
        const MeshData mesh = MeshFactory::build(c.primitive);
        ASSERT_FALSE(mesh.vertices.empty());
        // Vertices come three to a triangle with no index list, which the loop below depends on
        // when it reads i + 1 and i + 2.
        ASSERT_EQ(mesh.vertices.size() % 3, 0u);
        const Bounds b = boundsOf(mesh);
        for (int axis = 0; axis < 3; ++axis) {
            // Round shapes are made of flat faces and may fall a little short of the true radius,
            // hence the 0.02.
            EXPECT_NEAR(b.low[axis], c.low[axis], 0.02f);
            EXPECT_NEAR(b.high[axis], c.high[axis], 0.02f);
        }
        for (std::size_t i = 0; i < mesh.vertices.size(); i += 3) {
            const MeshVertex &a = mesh.vertices[i], &v1 = mesh.vertices[i + 1], &v2 = mesh.vertices[i + 2];
            // Counter-clockwise about the stored normal, which is the face's own.
            const glm::vec3 face = glm::normalize(glm::cross(v1.position - a.position, v2.position - a.position));
            EXPECT_NEAR(glm::dot(face, a.normal), 1.0f, 1e-4f);
            EXPECT_EQ(a.normal, v1.normal);
            EXPECT_EQ(a.normal, v2.normal);
            if (c.closed) {
                // These solids are convex and surround the origin, so an outward normal points the
                // same way as the face's centre. On the cube's top the centre has y = 0.5 and the
                // normal is (0, 1, 0), which gives 0.5; a face turned round would give -0.5.
                const glm::vec3 centre = (a.position + v1.position + v2.position) / 3.0f;
                EXPECT_GT(glm::dot(a.normal, centre), 0.0f) << "a face turned inwards";
            }
            for (const MeshVertex* v : {&a, &v1, &v2}) {
                EXPECT_GE(v->gradient, 0.0f);
                EXPECT_LE(v->gradient, 1.0f);
                // The gradient runs from 0 at the lowest point to 1 at the highest. The plane has
                // no height, so neither end is defined and only the range is checked.
                if (c.high.y > c.low.y && std::abs(v->position.y - c.high.y) < 1e-4f) EXPECT_FLOAT_EQ(v->gradient, 1.0f);
                if (c.high.y > c.low.y && std::abs(v->position.y - c.low.y) < 1e-4f) EXPECT_FLOAT_EQ(v->gradient, 0.0f);
            }
        }
    }
    // Flat shapes have no inside to test against, so the side they face is fixed here: the plane
    // looks up, the quad towards -z.
    EXPECT_EQ(MeshFactory::build(engine::MeshPrimitive::Plane).vertices.front().normal, glm::vec3(0, 1, 0));
    EXPECT_EQ(MeshFactory::build(engine::MeshPrimitive::Quad).vertices.front().normal, glm::vec3(0, 0, -1));
    // The crown stands in for a cylinder: it keeps within its bounds.
    const Bounds crown = boundsOf(MeshFactory::build(ExtraMesh::Crown));
    EXPECT_GE(crown.low.y, -1.0f - 1e-4f);
    EXPECT_LE(crown.high.y, 1.0f + 1e-4f);
    EXPECT_LE(std::max(crown.high.x, crown.high.z), 0.5f + 1e-4f);
}

TEST(RunnerPoseTest, EveryClipIsAPoseOfItsOwn) {
    // Sampled at a few moments, each clip must differ from every other
    // clearly (by 20 degrees or more in some joint) at one of them at least.
    const std::vector<float> moments = {0.1f, 0.45f, 0.9f};
    for (std::size_t i = 0; i < kPosedClips.size(); ++i) {
        // Starting at i + 1 takes each pair once and never sets a clip against itself, which would
        // always differ by 0.
        for (std::size_t j = i + 1; j < kPosedClips.size(); ++j) {
            float most = 0.0f;
            // Two clips may pass through similar poses at one moment, so the largest difference
            // over all the moments is what counts.
            for (float t : moments) most = std::max(most, difference(poseFor(kPosedClips[i], t), poseFor(kPosedClips[j], t)));
            EXPECT_GE(most, 20.0f) << kPosedClips[i] << " looks like " << kPosedClips[j];
        }
    }
    // Several names share a clip, and an unknown name falls back to "idle" instead of failing. The
    // poses must match exactly, not just nearly.
    for (const auto& [alias, clip] : std::vector<std::pair<std::string, std::string>>{
             {"stay", "idle"}, {"restart", "idle"}, {"no such clip", "idle"}, {"up", "ladder"}, {"ladderdie", "die"}}) {
        EXPECT_EQ(difference(poseFor(alias, 0.3f), poseFor(clip, 0.3f)), 0.0f) << alias;
    }
}

TEST(RunnerPoseTest, FiguresStandOnTheirFeetLieDownAndMove) {
    const Bounds standing = reach(buildFigure(poseFor("idle", 0.0f)));
    EXPECT_NEAR(standing.low.y, 0.0f, 0.08f) << "feet on the ground";
    EXPECT_NEAR(standing.high.y, 2.0f, 0.2f) << "as tall as the runner's capsule";
    // Lying down: low and long (a swimmer's arm comes up out of the water).
    for (const auto& [clip, height] : std::vector<std::pair<const char*, float>>{{"die", 1.0f}, {"swim", 1.5f}}) {
        const Bounds lying = reach(buildFigure(poseFor(clip, 1.0f)));
        EXPECT_LT(lying.high.y - lying.low.y, height) << clip << " lies down";
        // The course runs along z, so a body lying down has its length there and little height.
        EXPECT_GT(lying.high.z - lying.low.z, 1.5f) << clip << " lies along the course";
    }
    EXPECT_GT(reach(buildFigure(poseFor("jump", 0.25f))).low.y, 0.4f) << "a jump leaves the ground";
    // A running figure changes from moment to moment; a frozen clock freezes it.
    EXPECT_GE(difference(poseFor("run", 0.0f), poseFor("run", 0.15f)), 20.0f);
    // Exact equality holds because the same clip and time give the same pose, with nothing carried
    // over between calls.
    EXPECT_EQ(difference(poseFor("run", 0.4f), poseFor("run", 0.4f)), 0.0f);
}

TEST(FrameStatsTest, SumsEveryFrameAndStep) {
    FrameStats stats;
    EXPECT_EQ(stats.logicPerFrame(), 0.0);
    EXPECT_EQ(stats.logicPerStep(), 0.0);
    // A 144 Hz display: frames with no step draw only.
    for (auto [logic, draw, steps] : {std::tuple{0.0, 0.1, 0}, {0.3, 0.2, 1}, {0.0, 0.1, 0}, {0.5, 0.2, 2}})
        stats.add(logic, draw, steps);
    stats.add(-0.1, -0.1, 0);  // a clock that went back adds nothing but the frame
    EXPECT_EQ(stats.frames(), 5);
    EXPECT_EQ(stats.steps(), 3);
    EXPECT_DOUBLE_EQ(stats.logicPerFrame(), 0.8 / 5);
    EXPECT_DOUBLE_EQ(stats.drawPerFrame(), 0.6 / 5);
    EXPECT_DOUBLE_EQ(stats.logicPerStep(), 0.8 / 3);
}

TEST(FixedStepClockTest, WholeStepsAtAnyDisplayRate) {
    // One second of frames at each rate gives 60 steps, give or take the one carried over.
    for (const double hertz : {30.0, 60.0, 144.0, 59.94}) {
        FixedStepClock clock;
        int steps = 0;
        for (int frame = 0; frame < static_cast<int>(hertz * 10.0); ++frame) {
            steps += clock.advance(1.0 / hertz);
            EXPECT_GE(clock.blend(), 0.0);
            EXPECT_LT(clock.blend(), 1.0);
        }
        EXPECT_NEAR(steps, 600, 1) << hertz << " Hz";
    }
}

TEST(FixedStepClockTest, AStalledTabRunsABoundedNumberOfSteps) {
    FixedStepClock clock;
    EXPECT_EQ(clock.advance(5.0), FixedStepClock::kMaxStepsPerFrame);
    EXPECT_EQ(clock.blend(), 0.0);  // the rest of the stall is dropped
    EXPECT_EQ(clock.advance(1.0 / 60.0), 1);
    for (const double bad : {0.0, -1.0, std::nan("")}) EXPECT_EQ(clock.advance(bad), 0);
    clock.advance(0.01);
    clock.reset();
    EXPECT_EQ(clock.blend(), 0.0);
}

}  // namespace
}  // namespace race_web
