#include <gtest/gtest.h>

#include <algorithm>

#include "PathsFixture.h"
#include "paths/PathMath.h"

namespace paths::test {
namespace {

using Following = PathWorld;

float z(const CarPath& path) { return path.object().position().z; }

TEST_F(Following, TravelsToTheFirstPointThenNodeByNodeAtEachNodesSpeed) {
    CarPath& path = makeCar({0, 0, -5});
    path.Repeat = false;
    placeNode(path, {0, 0, 0}, 10);
    placeNode(path, {10, 0, 0}, 5);  // average 7.5: threshold 0.35, turn rate 30

    // The first step runs inside the start, with the frame's time; then one per tick.
    world.step(0.05f);
    EXPECT_NEAR(z(path), -5.0f + 10 * 0.05f + 2 * (10 * 0.02f), 1e-5f);
    EXPECT_FLOAT_EQ(path.NodeThreshold, 0.35f);

    glm::vec3 last = path.object().position();
    float longestStep = 0.0f;
    for (int i = 0; i < 400; ++i) {
        world.step(0.02f);
        const glm::vec3 now = path.object().position();
        longestStep = std::max(longestStep, glm::distance(now, last));
        if (now.x > 1.0f && now.x < 9.0f) {
            EXPECT_NEAR(glm::distance(now, last), 5 * 0.02f, 1e-4f);
        }
        last = now;
    }
    EXPECT_LE(longestStep, 10 * 0.02f + 1e-5f);
    // Stopped within reach of the last node, facing along the last leg, the following over.
    EXPECT_LE(glm::distance(path.object().position(), glm::vec3(10, 0, 0)), 0.35f);
    EXPECT_NEAR(path.object().forward().x, 1.0f, 1e-3f);
    EXPECT_EQ(world.scheduler().queued(), 0u);
}

TEST_F(Following, StopNodeHoldsForItsStopTimeAtFullSpeed) {
    CarPath& path = makeCar({0, 0, 0});
    path.Repeat = false;
    placeNode(path, {0, 0, 0}, 10);
    NodeScript& stop = placeNode(path, {0, 0, 4}, 10);
    placeNode(path, {0, 0, 8}, 10);
    stop.StopPoint = true;
    stop.StopTime = 0.5f;

    int still = 0;
    int longestStill = 0;
    float last = z(path);
    for (int i = 0; i < 200; ++i) {
        world.step(0.02f);
        still = (z(path) == last && z(path) < 7.0f) ? still + 1 : 0;
        longestStill = std::max(longestStill, still);
        if (z(path) < 3.0f) {
            EXPECT_FLOAT_EQ(stop.Speed, 10);  // no ramp into a plain stop
        }
        last = z(path);
    }
    EXPECT_GE(longestStill, 24);
    EXPECT_LE(longestStill, 26);
    EXPECT_NEAR(z(path), 8.0f, 0.35f);
}

TEST_F(Following, SmoothStopSlowsByDistanceAndTheNextLegRampsUpFromTwo) {
    CarPath& path = makeCar({0, 0, 0});
    path.Repeat = false;
    placeNode(path, {0, 0, 0}, 20);
    NodeScript& smooth = placeNode(path, {0, 0, 10}, 20);
    NodeScript& after = placeNode(path, {0, 0, 20}, 20);
    smooth.StopPoint = true;
    smooth.SmoothStopping = true;
    smooth.StopTime = 0.2f;

    bool sawHalfway = false;
    float firstRampSpeed = 0.0f;
    for (int i = 0; i < 600; ++i) {
        world.step(0.02f);
        const float at = z(path);
        if (at < 9.0f) {
            // Falls linearly with the straight-line progress from the node before.
            EXPECT_NEAR(smooth.Speed, 20.0f * (1.0f - at / 10.0f), 1e-3f);
            if (at > 4.8f && at < 5.2f) {
                sawHalfway = true;
                EXPECT_NEAR(smooth.Speed, 10.0f, 0.4f);
            }
        }
        if (at > 10.05f && at < 18.0f) {
            if (firstRampSpeed == 0.0f) firstRampSpeed = after.Speed;
            EXPECT_NEAR(after.Speed, 2.0f + 18.0f * (at - 10.0f) / 10.0f, 1e-3f);
        }
    }
    EXPECT_TRUE(sawHalfway);
    EXPECT_GT(firstRampSpeed, 2.0f);
    EXPECT_LT(firstRampSpeed, 2.3f);
    EXPECT_NEAR(z(path), 20.0f, 0.95f);
    // Both ramps ended within reach of their nodes: each node has its set speed back.
    EXPECT_FLOAT_EQ(smooth.Speed, 20.0f);
    EXPECT_FLOAT_EQ(after.Speed, 20.0f);
    EXPECT_FLOAT_EQ(path.OriginalSpeed, 20.0f);
}

TEST_F(Following, RampAfterASmoothStopRunsOnceAlongACurvesSamples) {
    CarPath& path = makeCar({0, 0, 0});
    path.Repeat = false;
    placeNode(path, {0, 0, 0}, 20);
    NodeScript& smooth = placeNode(path, {0, 0, 10}, 20);
    NodeScript& curve = placeNode(path, {0, 0, 20}, 20);
    placeNode(path, {10, 0, 20}, 20);
    smooth.StopPoint = true;
    smooth.SmoothStopping = true;
    smooth.StopTime = 0.1f;
    curve.CurvePoint = true;
    curve.CurveStartPoint = {0, 0, 17};
    curve.CurveEndPoint = {3, 0, 20};
    float lastSpeed = 0.0f;
    bool rampSeen = false;
    for (int i = 0; i < 600; ++i) {
        world.step(0.02f);
        const glm::vec3 at = path.object().position();
        if (at.z > 10.5f && at.x < 2.5f) {
            // Saved once for the approach: the speed only rises along the samples.
            EXPECT_GE(curve.Speed, lastSpeed - 1e-3f) << "at " << at.x << ", " << at.z;
            rampSeen = rampSeen || curve.Speed < 19.0f;
            lastSpeed = curve.Speed;
        }
    }
    EXPECT_TRUE(rampSeen);
    EXPECT_FLOAT_EQ(curve.Speed, 20.0f);
    EXPECT_NEAR(path.object().position().x, 10.0f, 1.0f);
}

TEST_F(Following, SlowSmoothStopCountsAsReachedOnceItsSpeedFallsToAHundredth) {
    for (bool single : {false, true}) {
        CarPath& path = makeCar({0, 0, 0});
        path.Repeat = false;
        path.SingleSpeedForAllNodes = single;
        path.SingleSpeed = 3;  // only a ramp's end gives it to the node
        placeNode(path, {0, 0, 0}, 1);
        NodeScript& smooth = placeNode(path, {0, 0, 100}, 1);
        smooth.StopPoint = true;
        smooth.SmoothStopping = true;
        for (int i = 0; i < 2000; ++i) world.step(0.25f);  // about 25000 ticks
        // The speed reached 0.05 at 5 units before the node: the stop counted as reached there.
        EXPECT_NEAR(z(path), 95.0f, 0.01f) << (single ? "single speed" : "own speeds");
        EXPECT_FLOAT_EQ(smooth.Speed, single ? 3.0f : 1.0f);
        world.destroyImmediate(path.object());
        world.destroyImmediate(*path.NodeParent.get());
    }
}

TEST_F(Following, RepeatRunsTheLoopAgainFromWhereItIsWithOneFollower) {
    CarPath& path = makeCar({0, 0, 0});
    placeNode(path, {0, 0, 0}, 10);
    placeNode(path, {0, 0, 5}, 10);
    placeNode(path, {5, 0, 5}, 10);
    placeNode(path, {0, 0, 0}, 10);  // closed by hand: the last point lies on the first
    int visitsToStart = 0;
    bool near = true;
    frames(1);  // the start's own step and the first tick
    glm::vec3 last = path.object().position();
    for (int i = 0; i < 1000; ++i) {
        world.step(0.02f);
        const glm::vec3 now = path.object().position();
        EXPECT_LE(glm::distance(now, last), 0.2f + 1e-5f) << "frame " << i;  // no jump back
        EXPECT_LE(world.scheduler().queued(), 1u);
        const bool atStart = glm::length(now) <= path.NodeThreshold;
        if (atStart && !near) ++visitsToStart;
        near = atStart;
        last = now;
    }
    // The lap is 5 + 5 + the diagonal home, about 17 units: 1000 ticks at 0.2 is nearly 12 laps.
    // Had the first point started a lap too, two followers would have moved the car at once.
    EXPECT_GE(visitsToStart, 10);
}

TEST_F(Following, PointsAllWithinReachEndEveryFrameWithoutPilingUpSequences) {
    for (bool repeat : {true, false}) {
        CarPath& path = makeCar({0, 0, 0.05f});
        path.Repeat = repeat;
        placeNode(path, {0, 0, 0});
        placeNode(path, {0, 0, 0.1f});
        placeNode(path, {0, 0, 0.1f});
        for (int i = 0; i < 300; ++i) {
            world.step(0.05f);
            EXPECT_LE(world.scheduler().queued(), 2u);
        }
        EXPECT_EQ(path.object().position(), glm::vec3(0, 0, 0.05f));
        world.destroyImmediate(path.object());
    }
}

TEST_F(Following, ReversedPointsTakeSpeedsByCountOfNodesReached) {
    CarPath& path = makeCar({0, 0, 14});
    path.Repeat = false;
    path.ReverseDirections = true;
    placeNode(path, {0, 0, 0}, 5);                      // index 0: speed used first
    NodeScript& far = placeNode(path, {0, 0, 10}, 20);  // index 1: reached first
    far.StopPoint = true;
    far.StopTime = 0.2f;
    frames(1);
    float last = z(path);
    int stillFrames = 0;
    for (int i = 0; i < 300; ++i) {
        world.step(0.02f);
        const float step = last - z(path);
        if (z(path) > 10.5f) {
            EXPECT_NEAR(step, 5 * 0.02f, 1e-4f);
        }
        if (z(path) < 9.0f && z(path) > 1.0f) {
            EXPECT_NEAR(step, 20 * 0.02f, 1e-4f);
        }
        if (step == 0.0f && z(path) > 9.0f) ++stillFrames;
        last = z(path);
    }
    EXPECT_GE(stillFrames, 9);  // the stop of the node actually reached
    EXPECT_LE(stillFrames, 12);
    EXPECT_NEAR(z(path), 0.0f, 0.25f);
}

TEST_F(Following, CurveIsTravelledThroughItsSamplesAndItsEndCountsAsTheNode) {
    CarPath& path = makeCar({0, 0, 0});
    path.Repeat = false;
    placeNode(path, {0, 0, 0}, 10);
    NodeScript& curve = placeNode(path, {0, 0, 10}, 10);
    placeNode(path, {10, 0, 10}, 5);
    curve.CurvePoint = true;
    curve.CurveStartPoint = {0, 0, 7};
    curve.CurveEndPoint = {3, 0, 10};
    const glm::vec3 middle = curvePoint(curve.CurveStartPoint, {0, 0, 10}, curve.CurveEndPoint, 0.5f);
    float closest = 100.0f;
    glm::vec3 last = path.object().position();
    for (int i = 0; i < 400; ++i) {
        world.step(0.02f);
        const glm::vec3 now = path.object().position();
        closest = std::min(closest, glm::distance(now, middle));
        if (now.x > 4.0f && now.x < 9.0f) {
            EXPECT_NEAR(glm::distance(now, last), 5 * 0.02f, 1e-4f);
        }
        last = now;
    }
    EXPECT_LT(closest, 0.4f);
    EXPECT_NEAR(path.object().position().x, 10.0f, 0.35f);
}

TEST_F(Following, StandingOnTheCurrentPointFacesTheNextAndFastTurnsAreWhole) {
    CarPath& path = makeCar({0, 0, -4});
    path.Repeat = false;
    placeNode(path, {0, 0, 0}, 400);  // average 400: threshold 2.5, turn rate 350
    placeNode(path, {10, 0, 0}, 400);
    world.step(0.01f);  // only the first step, of 4: it lands exactly on the first node
    EXPECT_EQ(path.object().position(), glm::vec3(0, 0, 0));
    EXPECT_NEAR(path.object().forward().x, 1.0f, 1e-5f);
}

TEST_F(Following, DestroyedNodeEndsTheFollowing) {
    CarPath& path = makeCar({0, 0, 0});
    placeNode(path, {0, 0, 0}, 10);
    NodeScript& b = placeNode(path, {0, 0, 10}, 10);
    frames(10);
    b.Car.reset();  // so that it stays listed, as a node that is gone
    world.destroyImmediate(b.object());
    frames(5);
    const glm::vec3 stopped = path.object().position();
    frames(20);
    EXPECT_EQ(path.object().position(), stopped);
    EXPECT_EQ(world.scheduler().queued(), 0u);
}

TEST_F(Following, MoveToStartUsesTheFirstNodeAndTheSampledRotation) {
    CarPath& path = makeCar({7, 0, 7});
    path.ReverseDirections = true;
    placeNode(path, {1, 2, 3});
    placeNode(path, {9, 9, 9});
    path.object().setEulerAngles({0, 90, 0});
    const glm::quat turned = path.object().rotation();

    path.MTSP();  // nothing sampled yet: the rotation stays
    EXPECT_EQ(path.object().position(), glm::vec3(1, 2, 3));
    EXPECT_EQ(path.object().rotation(), turned);

    path.object().setEulerAngles({0, 0, 0});
    path.object().setPosition({5, 5, 5});
    path.SampleRotation();
    path.object().setEulerAngles({0, 45, 0});
    path.MTSP();
    EXPECT_EQ(path.object().position(), glm::vec3(1, 2, 3));
    EXPECT_NEAR(path.object().forward().z, 1.0f, 1e-6f);
}

class EditorStepping : public PathWorld {
protected:
    EditorStepping() { world.setPlaying(false); }
    void prepare() {
        world.time().deltaTime = 0.0f;
        world.editorRefresh();  // before-first-frame calls, with no time passing
        world.time().deltaTime = world.time().fixedDeltaTime;  // the step the tool reports
    }
};

TEST_F(EditorStepping, EachCallAdvancesTheKeptSequence2501TimesAndStopsTakeNoTime) {
    for (bool withStop : {false, true}) {
        CarPath& path = makeCar({0, 0, 0});
        placeNode(path, {0, 0, 0});
        if (withStop) {
            NodeScript& stop = placeNode(path, {0, 0, 3});
            stop.StopPoint = true;
            stop.StopTime = 1000;
        }
        placeNode(path, {0, 0, 10000});
        prepare();
        ASSERT_TRUE(path.ienum.has_value());
        EXPECT_EQ(z(path), 0.0f);
        editorUpdate(path);
        // One approach step of 15 x 0.02 per advance; a stop costs one advance and no time.
        EXPECT_NEAR(z(path), withStop ? 2500 * 0.3f : 2501 * 0.3f, 0.05f);
        world.destroyImmediate(path.object());
    }
}

TEST_F(EditorStepping, RecalculatesAtTheEndAndEndsWithTooFewNodesUntilMoreAreAdded) {
    CarPath& path = makeCar({0, 0, 0});
    placeNode(path, {0, 0, 0});
    placeNode(path, {0, 0, 1});
    prepare();
    path.RemoveNode();  // the points still end at the removed node
    log.clear();
    editorUpdate(path);
    EXPECT_EQ(log.count("Too few nodes to follow"), 1u);
    EXPECT_EQ(path.points.size(), 1u);  // rebuilt by the recalculation
    ASSERT_TRUE(path.ienum.has_value());
    EXPECT_TRUE(path.ienum->done());

    addNode(path, {0, 0, 50});
    path.RecalculatePath();
    const float before = z(path);
    editorUpdate(path);  // the ended sequence is renewed and steps again
    EXPECT_NE(z(path), before);
    EXPECT_FALSE(path.ienum->done());
}

TEST_F(EditorStepping, PointsAllWithinReachStillReturn) {
    CarPath& path = makeCar({0, 0, 0.05f});
    placeNode(path, {0, 0, 0});
    placeNode(path, {0, 0, 0.1f});
    NodeScript& stop = placeNode(path, {0, 0, 0.1f});
    stop.StopPoint = true;
    prepare();
    editorUpdate(path);
    editorUpdate(path);
    EXPECT_EQ(path.object().position(), glm::vec3(0, 0, 0.05f));
    EXPECT_FALSE(path.ienum->done());
}

TEST_F(EditorStepping, DoesNotStepWhileTheGameRuns) {
    CarPath& path = makeCar({0, 0, 0});
    placeNode(path, {0, 0, 0});
    placeNode(path, {0, 0, 100});
    world.setPlaying(true);
    frames(1);
    const glm::vec3 at = path.object().position();
    editorUpdate(path);
    EXPECT_EQ(path.object().position(), at);
    ASSERT_TRUE(path.ienum.has_value());  // made, not stepped
}

}  // namespace
}  // namespace paths::test
