/*
 * Measures the curve that SplinePath lays through control points, where a position from 0 to 1
 * stands for a share of the arc length. The helpers supply sample courses, add up short chords to
 * get distances and evaluate the same curve by a second method. Tests hold the path against these,
 * against lines and circles worked out by hand, or against dense scans along the curve. nearest()
 * and frame() also accept a hint from an earlier call, and those tests demand the same result
 * whatever the hint says. Other tests cover input that must be refused or thinned out, and
 * vertical or reversing courses.
 */
#include "platform/spline/SplinePath.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <gtest/gtest.h>

namespace {

using engine::SplineFrame;
using engine::SplinePath;

// NaN compares false with every number, so a check such as t < 0 lets it through. The tests expect
// a NaN position, and a query point containing NaN, to give the start of the course.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct Course {
    const char* name;
    std::vector<glm::vec3> points;
};

/// A quarter circle of radius 20 around the origin, (20,0,0) to (0,0,20), 8 points.
std::vector<glm::vec3> quarterCircle() {
    std::vector<glm::vec3> points;
    for (int i = 0; i < 8; ++i) {
        // Eight points leave seven gaps, so dividing by 7 puts the last point at 90 degrees, with
        // about 12.9 degrees between neighbours.
        const float angle = glm::half_pi<float>() * static_cast<float>(i) / 7.0f;
        points.emplace_back(20.0f * std::cos(angle), 0.0f, 20.0f * std::sin(angle));
    }
    return points;
}

/// One full sine period along +Z: left bend, then right bend.
std::vector<glm::vec3> sCurve() {
    std::vector<glm::vec3> points;
    for (int i = 0; i <= 8; ++i) {
        const float z = 4.0f * static_cast<float>(i);
        // The period is 32 units of z: z = 8 gives x = 6, z = 16 gives 0 and z = 24 gives -6.
        points.emplace_back(6.0f * std::sin(glm::pi<float>() * z / 16.0f), 0.0f, z);
    }
    return points;
}

/// Spacing from 0.5 to 30 units, sharp bends and climbs: where a plain
/// parameter would be far from arc length.
std::vector<glm::vec3> unevenClimb() {
    return {{0, 0, 0}, {0.5f, 0, 0.2f}, {20, 2, 1}, {20.5f, 2, 2}, {0, 4, 30}, {1, 4, 31}};
}

std::vector<Course> curvedCourses() {
    return {{"quarter circle", quarterCircle()},
            {"S-curve", sCurve()},
            {"uneven climb", unevenClimb()}};
}

/// Centripetal Catmull-Rom by the Barry-Goldman pyramid, straight from the
/// knots t(i+1) = t(i) + |P(i+1) - P(i)|^0.5, with reflected end points: an
/// evaluation independent of the library's polynomial form.
glm::dvec3 barryGoldman(const std::vector<glm::vec3>& points, std::size_t segment, double u) {
    const auto n = static_cast<std::ptrdiff_t>(points.size());
    // Supplies the neighbours that the end segments lack by mirroring the second point about the
    // first, and likewise at the far end. Points (0,0,0) and (0.5,0,0.2) give (-0.5,0,-0.2) for
    // index -1, which is why the index is signed.
    auto at = [&](std::ptrdiff_t i) -> glm::dvec3 {
        if (i < 0) return 2.0 * glm::dvec3(points[0]) - glm::dvec3(points[1]);
        if (i >= n) return 2.0 * glm::dvec3(points[n - 1]) - glm::dvec3(points[n - 2]);
        return glm::dvec3(points[static_cast<std::size_t>(i)]);
    };
    const auto i = static_cast<std::ptrdiff_t>(segment);
    const glm::dvec3 p0 = at(i - 1), p1 = at(i), p2 = at(i + 1), p3 = at(i + 2);
    // Neighbouring points must differ. Two equal ones would give equal knots, and the
    // interpolation below would divide by zero.
    const double t0 = 0.0, t1 = t0 + std::sqrt(glm::distance(p0, p1));
    const double t2 = t1 + std::sqrt(glm::distance(p1, p2));
    const double t3 = t2 + std::sqrt(glm::distance(p2, p3));
    // The segment lies between the middle knots t1 and t2, so u = 0 gives p1 and u = 1 gives p2. u
    // runs along the knots and is not a share of the arc length.
    const double t = t1 + u * (t2 - t1);
    auto lerp = [t](glm::dvec3 a, glm::dvec3 b, double ta, double tb) {
        return ((tb - t) * a + (t - ta) * b) / (tb - ta);
    };
    // t lies between t1 and t2, so a1 and a3 extend their lines beyond their own knots while a2
    // interpolates. The next two rows blend these back into one point.
    const glm::dvec3 a1 = lerp(p0, p1, t0, t1), a2 = lerp(p1, p2, t1, t2), a3 = lerp(p2, p3, t2, t3);
    const glm::dvec3 b1 = lerp(a1, a2, t0, t2), b2 = lerp(a2, a3, t1, t3);
    return lerp(b1, b2, t1, t2);
}

// A refused course is reported as a failure without ending the test, because a function that
// returns a value cannot use a fatal assertion. The one-unit stand-by line lets the caller run on
// without reading an empty optional.
SplinePath build(std::vector<glm::vec3> points) {
    std::string error;
    std::optional<SplinePath> path = SplinePath::create(std::move(points), &error);
    if (!path) {
        ADD_FAILURE() << "course refused: " << error;
        return *SplinePath::create({{0, 0, 0}, {0, 0, 1}});
    }
    return std::move(*path);
}

/// Distance along the curve between two course positions, measured on the
/// points themselves: the sum of many short chords.
double chordDistance(const SplinePath& path, double from, double to, int chords) {
    // A chord is never longer than the arc it spans, so the sum comes out slightly short and
    // approaches the true length as chords grows.
    double sum = 0.0;
    glm::vec3 previous = path.position(from);
    for (int i = 1; i <= chords; ++i) {
        const glm::vec3 next = path.position(from + (to - from) * i / chords);
        sum += glm::distance(previous, next);
        previous = next;
    }
    return sum;
}

// The tolerance applies to the distance between the points, not to single coordinates. A NaN in
// either point makes the distance NaN and the comparison false, so it fails the check.
void expectNear(glm::vec3 actual, glm::vec3 expected, float tolerance, const std::string& what) {
    EXPECT_LE(glm::distance(actual, expected), tolerance)
        << what << ": got (" << actual.x << ", " << actual.y << ", " << actual.z << "), want ("
        << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

bool isFinite(glm::vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

TEST(SplinePathStraight, TwoPointsGiveAnExactLine) {
    const SplinePath path = build({{0, 0, 0}, {0, 0, 10}});
    EXPECT_NEAR(path.length(), 10.0, 1e-9);
    for (double t : {0.0, 0.1, 0.25, 0.5, 0.9, 1.0}) {
        expectNear(path.position(t), {0, 0, static_cast<float>(10 * t)}, 1e-5f,
                   "t=" + std::to_string(t));
        expectNear(path.tangent(t), {0, 0, 1}, 1e-6f, "tangent t=" + std::to_string(t));
    }
    const SplineFrame f = path.frame(0.5);
    expectNear(f.right, {1, 0, 0}, 1e-6f, "right of +Z");
    expectNear(f.up, {0, 1, 0}, 1e-6f, "up on level ground");
    // An offset of 2 goes along right, here +X, and 1 goes upwards, from the point at z = 5.
    expectNear(path.offsetPosition(0.5, {2.0f, 1.0f}), {2, 1, 5}, 1e-5f, "offset runner");
}

TEST(SplinePathStraight, SlopedLineKeepsWorldUpForHeightOffset) {
    const SplinePath path = build({{0, 0, 0}, {3, 4, 0}});  // length 5, climbing along +X
    EXPECT_NEAR(path.length(), 5.0, 1e-9);
    // 0.2 of 5 units is one unit along the direction (0.6, 0.8, 0).
    expectNear(path.position(0.2), {0.6f, 0.8f, 0}, 1e-5f, "t=0.2");
    const SplineFrame f = path.frame(0.2);
    expectNear(f.right, {0, 0, -1}, 1e-6f, "right of +X");
    expectNear(f.up, {-0.8f, 0.6f, 0}, 1e-6f, "up leans with the slope");
    // Two units along world up raise y from 0.8 to 2.8 and leave x alone. Along the frame's own
    // leaning up the point would land at (-1, 2, 0) instead.
    expectNear(path.offsetPosition(0.2, {0.0f, 2.0f}), {0.6f, 2.8f, 0}, 1e-5f,
               "height offset is along world up");
}

TEST(SplinePathArcLength, FollowerCoversItsSpeedEverySecond) {
    constexpr double kSpeed = 10.0, kDt = 1.0 / 60.0;
    for (const Course& course : curvedCourses()) {
        const SplinePath path = build(course.points);
        // The last start must leave room for the 10 units of a full second. From 0.6 the quarter
        // circle still has about 12.6; closer to the end the positions would clamp and the covered
        // distance would fall short.
        for (double start : {0.0, 0.3, 0.6}) {
            double t = start;
            double covered = 0.0;
            for (int frame = 0; frame < 60; ++frame) {
                // Converts units to a share of the course: 10 units per second is about 0.167
                // units per frame, divided by the length.
                const double next = t + kSpeed * kDt / path.length();
                covered += chordDistance(path, t, next, 20);
                t = next;
            }
            EXPECT_NEAR(covered, kSpeed, 0.01 * kSpeed) << course.name << " from t=" << start;
        }
    }
}

TEST(SplinePathArcLength, EqualStepsCoverEqualDistances) {
    constexpr int kSteps = 200;
    for (const Course& course : curvedCourses()) {
        const SplinePath path = build(course.points);
        // The mean step is measured from the curve and not taken from length(), which is checked
        // separately below. Both the whole course and the single steps use 20 chords per step, so
        // the small loss from chords affects them alike.
        const double expected = chordDistance(path, 0.0, 1.0, kSteps * 20) / kSteps;
        EXPECT_NEAR(expected * kSteps, path.length(), 1e-3 * path.length()) << course.name;
        for (int i = 0; i < kSteps; ++i) {
            const double t = static_cast<double>(i) / kSteps;
            EXPECT_NEAR(chordDistance(path, t, t + 1.0 / kSteps, 20), expected, 0.01 * expected)
                << course.name << " step " << i;
        }
    }
}

TEST(SplinePathShape, QuarterCircleStaysOnTheCircle) {
    const SplinePath path = build(quarterCircle());
    // A quarter of the circumference is 20 times half pi, about 31.4. The tolerance leaves room
    // for the end segments, which do not follow the circle exactly.
    EXPECT_NEAR(path.length(), 10.0 * glm::pi<double>(), 1e-3 * path.length());
    // Away from the end segments (whose reflected tangents do not follow the
    // circle) the curve holds the radius to ~1e-3; a chord polygon through the
    // points would sag 0.12 between them.
    for (int i = 15; i <= 85; ++i) {
        const glm::vec3 p = path.position(i / 100.0);
        EXPECT_NEAR(glm::length(p), 20.0f, 0.01f) << "t=" << i / 100.0;
        EXPECT_NEAR(p.y, 0.0f, 1e-6f);
    }
}

TEST(SplinePathShape, PassesThroughControlPointsInOrder) {
    for (const Course& course : curvedCourses()) {
        const SplinePath path = build(course.points);
        expectNear(path.position(0.0), course.points.front(), 1e-5f, course.name);
        expectNear(path.position(1.0), course.points.back(), 1e-4f, course.name);
        // Starts below the valid range so that the first point, found at position 0, already
        // counts as an increase. The strict comparison in the loop then proves that the points are
        // met in their given order.
        double previous = -1.0;
        for (const glm::vec3& p : course.points) {
            const double t = path.nearest(p);
            expectNear(path.position(t), p, 1e-4f, course.name);
            EXPECT_GT(t, previous) << course.name;
            previous = t;
        }
    }
}

TEST(SplinePathShape, IsTheCentripetalCatmullRomCurve) {
    for (const Course& course : curvedCourses()) {
        const SplinePath path = build(course.points);
        for (std::size_t segment = 0; segment + 1 < course.points.size(); ++segment) {
            for (double u : {0.25, 0.5, 0.75}) {
                // The pyramid gives a point but not its course position, since u is not arc
                // length. nearest() supplies that position, so the check is that the expected
                // point lies on the path's curve.
                const glm::vec3 expected(barryGoldman(course.points, segment, u));
                expectNear(path.position(path.nearest(expected)), expected, 1e-4f,
                           std::string(course.name) + " segment " + std::to_string(segment) +
                               " u=" + std::to_string(u));
            }
        }
    }
}

TEST(SplinePathShape, ClampsOutsideTheCourse) {
    const SplinePath path = build(sCurve());
    // Equality is exact on purpose: even 1e-9 outside the range must give the end's own value and
    // not a slightly extrapolated one.
    for (double t : {-1.0, -1e-9, -kInf, kNaN}) {
        EXPECT_EQ(path.position(t), path.position(0.0)) << t;
        EXPECT_EQ(path.tangent(t), path.tangent(0.0)) << t;
    }
    for (double t : {1.0 + 1e-9, 2.0, kInf}) {
        EXPECT_EQ(path.position(t), path.position(1.0)) << t;
        EXPECT_EQ(path.tangent(t), path.tangent(1.0)) << t;
    }
}

TEST(SplinePathInput, RefusesCoursesWithoutLength) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Each course is paired with a piece of the expected message. Control points are counted from
    // 0 there, so the NaN in the second point is reported as "control point 1".
    const std::vector<std::pair<Course, std::string>> cases{
        {{"no points", {}}, "at least two"},
        {{"one point", {{1, 2, 3}}}, "at least two"},
        {{"NaN", {{0, 0, 0}, {0, nan, 5}, {0, 0, 10}}}, "control point 1"},
        {{"infinity", {{0, 0, 0}, {0, 0, 5}, {inf, 0, 10}}}, "control point 2"},
        {{"all identical", {{4, 0, 4}, {4, 0, 4}, {4, 0, 4}}}, "coincide"},
    };
    for (const auto& [course, message] : cases) {
        std::string error;
        EXPECT_FALSE(SplinePath::create(course.points, &error).has_value()) << course.name;
        EXPECT_NE(error.find(message), std::string::npos) << course.name << ": " << error;
        // The error argument may be left out, and the refusal must not depend on it.
        EXPECT_FALSE(SplinePath::create(course.points).has_value()) << course.name;
    }
}

TEST(SplinePathInput, DropsConsecutiveDuplicates) {
    const std::vector<glm::vec3> clean{{0, 0, 0}, {5, 0, 5}, {5, 1, 12}, {0, 1, 20}};
    const SplinePath reference = build(clean);
    const SplinePath path =
        build({clean[0], clean[0], clean[1], clean[2], clean[2] + glm::vec3(0, 0, 1e-5f),
               clean[2], clean[3], clean[3]});
    EXPECT_EQ(path.controlPoints().size(), clean.size());
    EXPECT_NEAR(path.length(), reference.length(), 1e-9);
    for (int i = 0; i <= 50; ++i) {
        const double t = i / 50.0;
        ASSERT_TRUE(isFinite(path.position(t)) && isFinite(path.tangent(t))) << t;
        expectNear(path.position(t), reference.position(t), 1e-5f, "t=" + std::to_string(t));
    }
}

TEST(SplinePathNearest, RoundTripsPositions) {
    for (const Course& course : curvedCourses()) {
        const SplinePath path = build(course.points);
        for (int i = 0; i <= 100; ++i) {
            const double t = i / 100.0;
            EXPECT_NEAR(path.nearest(path.position(t)), t, 1e-5) << course.name;
        }
    }
}

TEST(SplinePathNearest, ProjectsOffsetPointsAndClampsToTheEnds) {
    const SplinePath path = build(quarterCircle());
    for (int i = 1; i < 20; ++i) {
        const double t = i / 20.0;
        // On this level course both parts of the offset are at right angles to the direction of
        // travel, so the closest curve point is the one the offset started from. The sideways
        // shifts stay far below the radius of 20, beyond which the centre would be crossed.
        EXPECT_NEAR(path.nearest(path.offsetPosition(t, {1.5f, 0.5f})), t, 1e-4) << t;
        EXPECT_NEAR(path.nearest(path.offsetPosition(t, {-3.0f, -1.0f})), t, 1e-4) << t;
    }
    // The course starts at (20, 0, 0) heading along +Z and finishes at (0, 0, 20) heading along
    // -X. Both results must be the exact end values.
    EXPECT_EQ(path.nearest({30, 0, -10}), 0.0);  // behind the start
    EXPECT_EQ(path.nearest({-10, 0, 30}), 1.0);  // past the finish
    EXPECT_EQ(path.nearest({kNaN, 0, 0}), 0.0);
}

/// Six legs 6 units apart, each many table runs long, turning back at the ends.
std::vector<glm::vec3> doublingBack() {
    std::vector<glm::vec3> points;
    for (int leg = 0; leg < 6; ++leg) {
        const float x = 6.0f * static_cast<float>(leg);
        for (int i = 0; i <= 20; ++i) {
            // Even legs run from z = 0 to 100 and odd legs back from 100 to 0, so a leg begins at
            // the same z where the last one ended, 6 units to the side and 0.3 higher.
            const float z = 5.0f * static_cast<float>(leg % 2 == 0 ? i : 20 - i);
            points.emplace_back(x, 0.3f * static_cast<float>(leg), z);
        }
    }
    return points;
}

// The closest point may sit in a run far along the table from the runs
// nearest in space on other legs.
TEST(SplinePathNearest, FindsTheClosestLegOfACourseThatDoublesBack) {
    const SplinePath path = build(doublingBack());
    for (int i = 0; i < 400; ++i) {
        // Spreads the points over and around the course: x from -4 to about 35.5, y from -1 to 2
        // and z from -6 to about 109.7. As 37 and 400 share no factor, the 400 values of z are all
        // different.
        const glm::vec3 point{-4.0f + 0.11f * static_cast<float>(i % 360),
                              0.5f * static_cast<float>(i % 7) - 1.0f,
                              -6.0f + 0.29f * static_cast<float>((i * 37) % 400)};
        const float found = glm::distance(path.position(path.nearest(point)), point);
        float closest = std::numeric_limits<float>::infinity();
        // The scan is a reference that does not use nearest(). It can miss the true minimum
        // slightly, so the check is one-sided: the found point may be nearer than the scan's, but
        // not noticeably farther.
        for (int k = 0; k <= 20000; ++k) {
            closest = std::min(closest, glm::distance(path.position(k / 20000.0), point));
        }
        EXPECT_LE(found, closest + 1e-3f) << point.x << " " << point.y << " " << point.z;
    }
}

// A seed only starts the search: from any entry, near or far, on another leg,
// past the table's end or from another course, the answer and the entry left
// in the seed are those of a search without one. Points halfway between two
// legs, and between two entries of a straight line (table entries 8 and 9 at
// z = 0 and 1, the point at z = 0.5), are as near to both: the first wins.
TEST(SplinePathNearest, ASeedNeverChangesTheAnswer) {
    struct Case {
        const char* name;
        std::vector<glm::vec3> points;
        std::vector<glm::vec3> queries;
    };
    std::vector<glm::vec3> betweenLegs;
    for (int i = 0; i < 60; ++i) {
        const float z = -3.0f + 1.77f * static_cast<float>(i);
        betweenLegs.emplace_back(3.0f, 0.15f, z);    // legs 0 and 1
        betweenLegs.emplace_back(15.0f, 0.75f, z);   // legs 2 and 3
        // Sweeps across the legs at z = 50 from above, with x from 7 to about 25.3, so the closest
        // leg changes several times.
        betweenLegs.emplace_back(7.0f + 0.31f * static_cast<float>(i), 5.0f, 50.0f);
    }
    const std::vector<Case> cases{
        {"doubling back", doublingBack(), betweenLegs},
        {"straight line", {{0, 0, -8}, {0, 0, 8}}, {{5, 0, 0.5f}, {0, 3, 0.5f}, {0, 0, -20}, {1, 0, 9}}},
        {"uneven climb", unevenClimb(), {{10, 1, 0.5f}, {20, 3, 15}, {-5, 0, 40}, {0.25f, 0, 0.1f}}},
    };
    const SplinePath other = build(sCurve());
    for (const Case& c : cases) {
        const SplinePath path = build(c.points);
        SplinePath::NearestSeed walking;  // carried from query to query, as a meter does
        for (const glm::vec3& q : c.queries) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(q.x) + " " +
                         std::to_string(q.y) + " " + std::to_string(q.z));
            // A default seed carries nothing over from an earlier search, so its answer and the
            // entry it ends with serve as the reference for the seeds below.
            SplinePath::NearestSeed fresh;
            const double expected = path.nearest(q, fresh);
            EXPECT_EQ(path.nearest(q), expected);
            EXPECT_EQ(path.nearest(q, walking), expected);
            EXPECT_EQ(walking.entry, fresh.entry);
            for (std::size_t entry : {0, 7, 9, 16, 100, 150, 1000000}) {
                SplinePath::NearestSeed seed{path.id(), entry};
                EXPECT_EQ(path.nearest(q, seed), expected) << "seed " << entry;
                EXPECT_EQ(seed.entry, fresh.entry) << "seed " << entry;
                EXPECT_EQ(seed.path, path.id());
            }
            // Entry 3 was meant for the table of the other course; the differing id tells the two
            // apart.
            SplinePath::NearestSeed foreign{other.id(), 3};
            EXPECT_EQ(path.nearest(q, foreign), expected) << "a seed of another course";
        }
    }
    // A meter's seed on slow walks: round and round across the middle between
    // two legs, then off across all of them and past the course's end.
    const SplinePath legs = build(doublingBack());
    SplinePath::NearestSeed carried;
    for (int i = 0; i < 3000; ++i) {
        const float angle = 0.02f * static_cast<float>(i);
        // The first 1500 steps circle with radius 4 around x = 3, midway between the legs at x = 0
        // and 6, so the closest leg keeps changing. The rest go straight out in steps of 0.1
        // units, ending near x = 131, far beyond the last leg at x = 30.
        const glm::vec3 q = i < 1500 ? glm::vec3(3.0f + 4.0f * std::cos(angle), 0.15f,
                                                 50.0f + 4.0f * std::sin(angle))
                                     : glm::vec3(3.0f, 0.2f, 50.0f) +
                                           0.1f * static_cast<float>(i - 1500) *
                                               glm::normalize(glm::vec3(1.0f, 0.1f, -0.6f));
        SplinePath::NearestSeed fresh;
        const double expected = legs.nearest(q, fresh);
        ASSERT_EQ(legs.nearest(q, carried), expected) << "walk step " << i;
        ASSERT_EQ(carried.entry, fresh.entry) << "walk step " << i;
    }
    // The straight line's table: entries at z = -8 + k, so z = 0.5 ties entries 8 and 9.
    const SplinePath line = build({{0, 0, -8}, {0, 0, 8}});
    // Starts on the later of the two tied entries, so the search has to step back to 8 although 9
    // is no farther away. The position itself lies 8.5 units into a line of 16.
    SplinePath::NearestSeed fromNine{line.id(), 9};
    EXPECT_NEAR(line.nearest({5, 0, 0.5f}, fromNine), 8.5 / 16.0, 1e-7);
    EXPECT_EQ(fromNine.entry, 8u) << "the first of two equally near entries";
}

// A follower's kept interval only starts the search: walking on in small
// steps (within an interval, into the next), back, jumping, at the ends and
// from a stale or nonsense interval, the frame has the same bits as without.
TEST(SplinePathFrame, AKeptIntervalNeverChangesTheFrame) {
    std::vector<double> walk;
    for (int i = 0; i <= 400; ++i) walk.push_back(i / 400.0);   // on, as a follower goes
    for (int i = 400; i >= 0; i -= 7) walk.push_back(i / 400.0);  // back
    for (double t : {0.9, 0.1, 1.0, 0.0, 0.5, -1.0, 2.0, kNaN, 0.5}) walk.push_back(t);  // jumps
    std::vector<Course> courses = curvedCourses();
    courses.push_back({"doubling back", doublingBack()});
    courses.push_back({"reversal", {{0, 0, 0}, {0, 0, 10}, {0, 0, 0}}});
    for (const Course& course : courses) {
        const SplinePath path = build(course.points);
        // Lives through the whole walk, as a follower would hold it, so the search for one
        // position starts from what the previous one left behind.
        std::size_t kept = 0;
        for (const double t : walk) {
            const SplineFrame expected = path.frame(t);
            const SplineFrame walked = path.frame(t, kept);
            // Compares bits and not values: with == a -0 would pass for a +0, and two identical
            // NaNs would count as different.
            EXPECT_EQ(std::memcmp(&walked, &expected, sizeof expected), 0) << course.name << " t=" << t;
            // The largest size_t wraps to 0 when 1 is added, so a range check that adds to the
            // interval before comparing would let it through.
            for (std::size_t start : {std::size_t{0}, std::size_t{5}, std::size_t{1000000},
                                      std::numeric_limits<std::size_t>::max()}) {
                const SplineFrame started = path.frame(t, start);
                EXPECT_EQ(std::memcmp(&started, &expected, sizeof expected), 0)
                    << course.name << " t=" << t << " from " << start;
            }
        }
    }
}

TEST(SplinePathFrame, IsOrthonormalWithHorizontalRight) {
    for (const Course& course : curvedCourses()) {
        const SplinePath path = build(course.points);
        for (int i = 0; i <= 200; ++i) {
            const double t = i / 200.0;
            const SplineFrame f = path.frame(t);
            SCOPED_TRACE(std::string(course.name) + " t=" + std::to_string(t));
            expectNear(f.position, path.position(t), 1e-6f, "position");
            expectNear(f.forward, path.tangent(t), 1e-6f, "forward");
            EXPECT_NEAR(glm::length(f.forward), 1.0f, 1e-5f);
            EXPECT_NEAR(glm::length(f.right), 1.0f, 1e-5f);
            EXPECT_NEAR(glm::length(f.up), 1.0f, 1e-5f);
            EXPECT_NEAR(glm::dot(f.forward, f.right), 0.0f, 1e-5f);
            EXPECT_NEAR(glm::dot(f.forward, f.up), 0.0f, 1e-5f);
            EXPECT_NEAR(glm::dot(f.right, f.up), 0.0f, 1e-5f);
            EXPECT_NEAR(f.right.y, 0.0f, 1e-6f);
            EXPECT_GT(f.up.y, 0.0f);
            // Fixes the handedness as well as the right angles: forward +Z crossed with right +X
            // gives up +Y. A mirrored right would pass the length and dot checks above.
            expectNear(glm::cross(f.forward, f.right), f.up, 1e-5f, "basis");
            // The clamps keep both samples on the course. At t = 0 the difference spans 0 to
            // 0.001, one side only, and still points forwards.
            const glm::vec3 ahead = path.position(std::min(t + 1e-3, 1.0)) -
                                    path.position(std::max(t - 1e-3, 0.0));
            EXPECT_GT(glm::dot(f.forward, ahead), 0.0f) << "forward points along the course";
        }
    }
}

TEST(SplinePathFrame, VerticalCoursesKeepAFiniteSensibleFrame) {
    // Where the course goes straight up, forward is parallel to world up and their cross product
    // is zero, so right cannot be derived from it. The first ladder has no level part at all, yet
    // +X is expected there too.
    const std::vector<Course> ladders{
        {"straight ladder", {{0, 0, 0}, {0, 10, 0}}},
        {"run, climb, run", {{0, 0, 0}, {0, 0, 5}, {0, 10, 5}, {0, 10, 10}}},
        {"climb first", {{0, 0, 0}, {0, 10, 0}, {0, 10, 5}}},
    };
    for (const Course& course : ladders) {
        const SplinePath path = build(course.points);
        for (int i = 0; i <= 100; ++i) {
            const double t = i / 100.0;
            const SplineFrame f = path.frame(t);
            SCOPED_TRACE(std::string(course.name) + " t=" + std::to_string(t));
            ASSERT_TRUE(isFinite(f.position) && isFinite(f.forward) && isFinite(f.right) &&
                        isFinite(f.up));
            // Every part of these courses heads along +Z or straight up: the
            // runner's right stays +X, on the rungs too.
            expectNear(f.right, {1, 0, 0}, 1e-4f, "right");
            EXPECT_NEAR(glm::length(f.up), 1.0f, 1e-5f);
            EXPECT_NEAR(glm::dot(f.forward, f.up), 0.0f, 1e-5f);
        }
    }
}

TEST(SplinePathFrame, FullReversalHasFiniteTangents) {
    // The turning point has the same neighbour on both sides, so the curve's derivative vanishes
    // there and normalising it would give NaN. t = 0.5 is among the tested positions and must
    // still yield a unit forward.
    const SplinePath path = build({{0, 0, 0}, {0, 0, 10}, {0, 0, 0}});
    EXPECT_NEAR(path.length(), 20.0, 1e-6);
    for (int i = 0; i <= 100; ++i) {
        const SplineFrame f = path.frame(i / 100.0);
        ASSERT_TRUE(isFinite(f.forward) && isFinite(f.right) && isFinite(f.up)) << i;
        EXPECT_NEAR(glm::length(f.forward), 1.0f, 1e-5f) << i;
    }
    // A quarter of the 20 units is 5 units out, heading along +Z; three quarters is 5 units into
    // the way back.
    expectNear(path.tangent(0.25), {0, 0, 1}, 1e-5f, "out");
    expectNear(path.tangent(0.75), {0, 0, -1}, 1e-5f, "back");
    expectNear(path.position(0.5), {0, 0, 10}, 1e-4f, "turning point");
}

}  // namespace

// The refinement ends on the nearest curve point itself, whether its Newton
// steps settle or the golden section takes over: near curves, sharp bends and
// course ends, no point of a dense scan lies measurably nearer.
TEST(SplinePathNearest, RefinesToTheNearestCurvePoint) {
    for (const Course& course : curvedCourses()) {
        const SplinePath path = build(course.points);
        for (int i = 0; i <= 200; ++i) {
            const double t = i / 200.0;
            // Gives sideways shifts from -3.5 to 3.5 in steps of 0.7, mixed by the factor 13 so
            // that neighbouring positions get different sides. With heights from 0 to 1.2 the
            // points lie on, beside and above the course.
            const float side = 0.7f * static_cast<float>((i * 13) % 11) - 3.5f;
            const glm::vec3 point = path.offsetPosition(t, {side, 0.3f * static_cast<float>(i % 5)});
            const float found = glm::distance(path.position(path.nearest(point)), point);
            // The 40001 samples lie under 0.001 units apart on the quarter circle, close enough
            // for a tolerance of 1e-5 on the distance.
            float closest = std::numeric_limits<float>::infinity();
            for (int k = 0; k <= 40000; ++k)
                closest = std::min(closest, glm::distance(path.position(k / 40000.0), point));
            EXPECT_LE(found, closest + 1e-5f) << course.name << " t=" << t << " side " << side;
        }
    }
}
