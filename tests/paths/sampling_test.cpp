/*
 * Checks how a path turns its nodes into the list of points a car follows, and which values it
 * derives from node speeds. Two routes lead there: the start preparation, reached by running a
 * frame, and an explicit `RecalculatePath` or `ReevaluatePath`. They differ in how they treat
 * existing `NodesProperties` and in some thresholds, so several tests compare them. Too few nodes
 * are reported in the log, and the car is then left where it is.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "PathsFixture.h"

namespace paths::test {
namespace {

using Sampling = PathWorld;

TEST_F(Sampling, CurveNodeBecomesOneHundredSamplesBetweenItsStoredEnds) {
    CarPath& path = makeCar({0, 0, 0});
    placeNode(path, {0, 0, 0});
    NodeScript& b = placeNode(path, {0, 0, 10});
    placeNode(path, {10, 0, 10});
    b.CurvePoint = true;
    // 8.3 and 1.7 have no exact binary value, so a curve formula evaluated at its ends could miss
    // them by a rounding step. The exact comparisons below would notice that.
    b.CurveStartPoint = {0, 0, 8.3f};
    b.CurveEndPoint = {1.7f, 0, 10};
    path.RecalculatePath();
    // One point for each plain node and 100 for the curve node: index 0, indices 1 to 100, and
    // index 101.
    ASSERT_EQ(path.points.size(), 102u);
    EXPECT_EQ(path.points.front(), glm::vec3(0, 0, 0));
    EXPECT_EQ(path.points[1], b.CurveStartPoint);
    EXPECT_EQ(path.points[100], b.CurveEndPoint);  // exactly: the follower recognises the end by it
    EXPECT_EQ(path.points.back(), glm::vec3(10, 0, 10));
    // This is the curve at t = 1/2, with the node as the pulling point: (0.425, 0, 9.575). Index
    // 50 is sample 49 of 0 to 99, so t is 49/99, slightly before the middle, hence the tolerance.
    const glm::vec3 middle = 0.25f * b.CurveStartPoint + 0.5f * glm::vec3(0, 0, 10) + 0.25f * b.CurveEndPoint;
    EXPECT_NEAR(glm::distance(path.points[50], middle), 0.0f, 0.1f);

    path.ReverseDirections = true;
    path.RecalculatePath();
    // The same size as before shows that recalculating replaces the points and does not append to
    // them.
    ASSERT_EQ(path.points.size(), 102u);
    EXPECT_EQ(path.points.front(), glm::vec3(10, 0, 10));
    EXPECT_EQ(path.points[1], b.CurveEndPoint);
    EXPECT_EQ(path.points[100], b.CurveStartPoint);
    EXPECT_EQ(path.points.back(), glm::vec3(0, 0, 0));
}

TEST_F(Sampling, UnderivedCurveRunsFromTheOriginAndBothFlagsSampleAsCurve) {
    CarPath& path = makeCar();
    NodeScript& a = placeNode(path, {0, 0, 6});
    placeNode(path, {0, 0, 12});
    a.CurvePoint = true;
    a.StopPoint = true;  // never edited, so both flags
    path.RecalculatePath();
    // The curve node comes first, so its samples take indices 0 to 99 and the plain node follows
    // at 100.
    ASSERT_EQ(path.points.size(), 101u);
    EXPECT_EQ(path.points.front(), glm::vec3(0));
    EXPECT_EQ(path.points[99], glm::vec3(0));
    // With both ends at the origin, t = 49/99 gives 2t(1 - t) * 6, just under 3: half of the
    // node's distance.
    EXPECT_NEAR(path.points[49].z, 3.0f, 0.01f);
}

// One average speed with the values expected from it. The two thresholds differ for averages of 50
// up to 150 in the table, where the start and a recalculation choose different values; the turn
// rate is the same for both.
struct BandCase {
    float average;
    float startThreshold;
    float recalcThreshold;
    float rotation;
};

class SpeedBands : public PathWorld, public ::testing::WithParamInterface<BandCase> {};

TEST_P(SpeedBands, AverageNodeSpeedSetsThresholdAndTurnRate) {
    const BandCase c = GetParam();
    for (bool recalculate : {false, true}) {
        CarPath& path = makeCar();
        // The two speeds lie 4 either side of the average, so no node has the average itself. For
        // 12 they are 8 and 16, which fall in different bands, so neither node's speed can stand
        // in for the mean.
        placeNode(path, {0, 0, 0}, c.average - 4.0f);
        placeNode(path, {0, 0, 30}, c.average + 4.0f);
        // These starting values are set explicitly because the band from 12 up to 20 writes
        // neither; there they are what the test expects to find again.
        path.NodeThreshold = 0.25f;
        path.RotationSpeed = 50.0f;
        if (recalculate) {
            path.RecalculatePath();
        } else {
            frames(1);  // the start preparation of its before-first-frame call
        }
        EXPECT_FLOAT_EQ(path.averageNodeSpeed(), c.average);
        EXPECT_FLOAT_EQ(path.NodeThreshold, recalculate ? c.recalcThreshold : c.startThreshold)
            << "average " << c.average << (recalculate ? " recalculated" : " at start");
        EXPECT_FLOAT_EQ(path.RotationSpeed, c.rotation) << "average " << c.average;
    }
}

// A band includes its lower bound; 12 up to 20 leaves the defaults 0.25 and 50.
INSTANTIATE_TEST_SUITE_P(Table, SpeedBands,
                         ::testing::Values(BandCase{-30, 0.35f, 0.35f, 30}, BandCase{11.5f, 0.35f, 0.35f, 30},
                                           BandCase{12, 0.25f, 0.25f, 50}, BandCase{15, 0.25f, 0.25f, 50},
                                           BandCase{20, 0.95f, 0.95f, 100}, BandCase{50, 1.35f, 1.55f, 120},
                                           BandCase{75, 1.35f, 1.55f, 120}, BandCase{100, 1.55f, 1.95f, 150},
                                           BandCase{150, 1.55f, 1.95f, 150}, BandCase{200, 2.75f, 2.75f, 250},
                                           BandCase{300, 2.5f, 2.5f, 350}, BandCase{1000, 2.5f, 2.5f, 350}));

TEST_F(Sampling, PathWithoutNodesIsRefusedAndKeepsItsValues) {
    CarPath& path = makeCar();
    path.NodeThreshold = 0.7f;
    path.RotationSpeed = 70;
    frames(1);
    // Without nodes the mean has no value. NaN is unequal even to itself, so it needs `isnan` and
    // not an equality check.
    EXPECT_TRUE(std::isnan(path.averageNodeSpeed()));
    EXPECT_FLOAT_EQ(path.NodeThreshold, 0.7f);
    EXPECT_FLOAT_EQ(path.RotationSpeed, 70);
    EXPECT_TRUE(path.points.empty());
    EXPECT_EQ(log.count("Too few nodes to follow"), 1u);
    // Nothing is left waiting in the scheduler, so no following was started for the refused path.
    EXPECT_EQ(world.scheduler().queued(), 0u);
}

TEST_F(Sampling, OneNodeGetsItsPointButNoFollowing) {
    CarPath& path = makeCar({5, 0, 0});
    placeNode(path, {0, 0, 0});
    // Three frames show that the refusal is logged once and not again in every frame, and that the
    // car stays at (5, 0, 0) even though a point exists.
    frames(3);
    EXPECT_EQ(path.points, std::vector<glm::vec3>{glm::vec3(0)});
    EXPECT_EQ(log.count("Too few nodes to follow"), 1u);
    EXPECT_EQ(path.object().position(), glm::vec3(5, 0, 0));
}

TEST_F(Sampling, StartKeepsTheDesignersRecordsAndRecalculationReplacesThem) {
    CarPath& path = makeCar();
    NodeScript& a = placeNode(path, {0, 0, 0}, 15);
    NodeScript& b = placeNode(path, {0, 0, 5}, 15);
    engine::Object& other = world.createObject("Elsewhere");
    // This record names an object that is not one of the path's nodes, so it would be lost if the
    // start refilled a list that already has entries.
    path.NodesProperties = {{&other, 3}};
    frames(1);
    ASSERT_EQ(path.NodesProperties.size(), 1u);
    EXPECT_EQ(path.NodesProperties[0], (NodeListClass{&other, 3}));

    // The node's own record still says 15. Recalculating takes the live speed and renews both the
    // path's list and `ThisNodeClass`.
    b.Speed = 21;  // pushed by a path's field edit: not yet in the node's own record
    path.RecalculatePath();
    EXPECT_EQ(path.NodesProperties,
              (std::vector<NodeListClass>{{&a.object(), 15}, {&b.object(), 21}}));
    EXPECT_EQ(b.ThisNodeClass.Speed, 21);

    CarPath& fresh = makeCar({}, "Fresh");
    // This path shares the nodes but has no records of its own, so it sees the 21 that the
    // recalculation above stored in B.
    fresh.Nodes = path.Nodes;
    frames(1);  // an empty list is filled from the nodes' own records
    EXPECT_EQ(fresh.NodesProperties,
              (std::vector<NodeListClass>{{&a.object(), 15}, {&b.object(), 21}}));

    // Nodes just added, before their first frame, are recorded as themselves.
    CarPath& built = makeCar({}, "Built");
    built.AddNode();
    built.AddNode();
    // No frame has run since the nodes were added, so their first-frame calls cannot have filled
    // the records; the recalculation has to do it.
    built.RecalculatePath();
    EXPECT_EQ(built.NodesProperties,
              (std::vector<NodeListClass>{{built.Nodes[0], 15}, {built.Nodes[1], 15}}));
}

TEST_F(Sampling, ReevaluateRebuildsTheListFromTheHolder) {
    CarPath& path = makeCar();
    placeNode(path, {0, 0, 0});
    placeNode(path, {0, 0, 5});
    world.createObject("Marker", path.NodeParent.get()).setPosition({0, 0, 9});
    // With the list emptied by hand, its new contents can come from the holder's children alone.
    path.Nodes.clear();
    path.ReevaluatePath();
    ASSERT_EQ(path.Nodes.size(), 3u);
    EXPECT_EQ(path.Nodes[2]->name(), "Marker");  // whatever the child carries
    EXPECT_EQ(path.points.size(), 3u);
    // Marker gives a point, being a child with a position, but no record, because it carries no
    // `NodeScript` and so has no speed.
    EXPECT_EQ(path.NodesProperties.size(), 2u);

    // This path has no holder. Its list is filled first to show that a rebuild discards the old
    // entries even when there is nothing to replace them.
    CarPath& bare = makeCar({}, "Bare");
    bare.Nodes = path.Nodes;
    log.clear();
    bare.ReevaluatePath();
    EXPECT_TRUE(bare.Nodes.empty());
    EXPECT_TRUE(log.contains("Too few nodes to follow"));
}

}  // namespace
}  // namespace paths::test
