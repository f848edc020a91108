#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "platform/spline/SplineFrame.h"

namespace engine {

/// A race course: a centripetal Catmull-Rom curve (alpha 0.5) through its control
/// points, addressed by course position t, the fraction 0..1 of its arc length.
///
/// Centripetal knots keep the curve free of loops and cusps however unevenly the
/// points are spaced; the ends get tangents from phantom points reflected through
/// the first and last point, so a two-point course is a straight line.
///
/// Because t is an arc-length fraction, a follower moving at v units per second
/// advances t by v * dt / length() and really covers v units of curve per second.
/// An arc-length table, built once by create(), makes position(t) a binary search
/// plus one cubic evaluation: O(log n) in the number of control points.
///
/// Immutable after creation; every query is const and allocation-free.
class SplinePath {
public:
    /// Table intervals per segment, equal steps of the segment's own parameter.
    /// Each interval's length is integrated with 5-point Gauss-Legendre (exact to
    /// ~1e-10 of the length), and position() inverts inside an interval with the
    /// speed taken as linear, whose error falls with the cube of the step. At 16
    /// the worst position error measured against a dense independent evaluation
    /// was 3e-5 of the course length (hairpins, 1:40 point spacing, a reversal),
    /// 30 times inside the 1e-3 a follower could notice, for 16 table entries
    /// (about 0.6 KiB) per segment.
    static constexpr int kSamplesPerSegment = 16;

    /// Consecutive points closer than this (world units) count as one point.
    static constexpr float kMinPointSpacing = 1e-4f;

    /// Builds a course through `points`. Consecutive duplicates are dropped.
    /// Refuses fewer than two points, a non-finite coordinate, and a course whose
    /// points all coincide; the reason goes to `*error` when it is not null.
    [[nodiscard]] static std::optional<SplinePath> create(std::vector<glm::vec3> points,
                                                          std::string* error = nullptr);

    /// Total arc length in world units (> 0).
    [[nodiscard]] double length() const noexcept { return length_; }

    /// The control points the curve passes through, duplicates dropped.
    [[nodiscard]] const std::vector<glm::vec3>& controlPoints() const noexcept {
        return points_;
    }

    /// Point at arc-length fraction t; t is clamped to 0..1 (NaN counts as 0).
    [[nodiscard]] glm::vec3 position(double t) const noexcept;

    /// Unit tangent at t, pointing forward along the course.
    [[nodiscard]] glm::vec3 tangent(double t) const noexcept;

    /// Position and orthonormal basis at t: forward is the tangent, right is
    /// world up x forward normalised (horizontal; +X when facing +Z, as for scene
    /// objects), up = forward x right. On steep parts (a ladder, over ~75 degrees) right keeps the side
    /// of the segment's heading (its chord's; for a steep chord, the nearest less
    /// steep segment's, the approach first), so a climber keeps facing the ladder
    /// and up may lean back past horizontal. An all-vertical course faces +Z.
    [[nodiscard]] SplineFrame frame(double t) const noexcept;

    /// frame(t), for a caller that asks again and again near one place (a
    /// follower): `interval` keeps where in the arc-length table the last
    /// answer was, and the next search starts there. The frame is the same;
    /// any value will do (a stale or foreign one costs the whole search).
    [[nodiscard]] SplineFrame frame(double t, std::size_t& interval) const noexcept;

    /// A runner's point: position(t) + right * offset.x + world up * offset.y.
    [[nodiscard]] glm::vec3 offsetPosition(double t, glm::vec2 offset) const noexcept;
    /// The same point from a frame already taken at t.
    [[nodiscard]] static glm::vec3 offsetPosition(const SplineFrame& frame, glm::vec2 offset) noexcept;

    /// Names this curve: equal ids mean equal curves (a copy keeps its id, a
    /// course built anew gets another), so results taken from it may be kept.
    [[nodiscard]] std::uint64_t id() const noexcept { return id_; }

    /// Course position (0..1) of the curve point closest to `point`; 0 for a
    /// non-finite point.
    [[nodiscard]] double nearest(glm::vec3 point) const noexcept;

    /// Where the last search of a caller ended, kept by the caller: a point
    /// near the last one starts its search with a close bound and skips more.
    /// The answer is the same as without it; a seed from another curve, or
    /// none yet, is ignored.
    struct NearestSeed {
        std::uint64_t path = 0;
        std::size_t entry = 0;
        /// Where the last full pass was made, the table runs that came within
        /// reach of it (none: too many to keep) and how near the others came.
        glm::dvec3 from{0.0};
        std::array<std::uint32_t, 4> near{};
        std::size_t nearCount = 0;
        double clearance = 0.0;
    };
    /// nearest(point), starting from `seed` and leaving the new one there.
    [[nodiscard]] double nearest(glm::vec3 point, NearestSeed& seed) const noexcept;

private:
    /// One span between two control points: c(u) = a + b u + c u^2 + d u^3, u in 0..1.
    struct Segment {
        glm::dvec3 a, b, c, d;
        /// Horizontal unit heading that picks right's side where the course is steep.
        glm::dvec3 heading;
        /// Below this speed |dc/du| the segment counts as stationary (a share
        /// of its chord), kept so that a frame does not measure the chord.
        double stationary;
    };

    /// A point on the curve by segment and local parameter.
    struct Location {
        std::size_t segment;
        double u;
    };

    struct Speeds {
        double start, end;
    };

    explicit SplinePath(std::vector<glm::vec3> points);

    void buildSegments();
    void buildHeadings();
    [[nodiscard]] bool assignHeadings(double steepShare);
    void buildTable();
    void buildSampleBlocks();

    // A fractional table index names a curve point: whole part the entry,
    // fraction the share of that entry's parameter step. (Here, with
    // evaluate(), so that the search of nearest() can inline both.)
    [[nodiscard]] Location locateSample(double sample) const noexcept {
        const double perSegment = sample / kSamplesPerSegment;
        // Through a signed integer, which x86 converts in one instruction
        // (samples are table indices, far below 2^63).
        const std::size_t segment = std::min(
            static_cast<std::size_t>(static_cast<std::int64_t>(std::max(0.0, perSegment))),
            segments_.size() - 1);
        return Location{segment, std::clamp(perSegment - static_cast<double>(segment), 0.0, 1.0)};
    }
    [[nodiscard]] double sampleAtDistance(double distance) const noexcept;
    [[nodiscard]] std::size_t intervalOf(double distance) const noexcept;
    [[nodiscard]] bool intervalHolds(std::size_t interval, double distance) const noexcept;
    [[nodiscard]] double sampleInInterval(std::size_t interval, double distance) const noexcept;
    [[nodiscard]] double distanceAtSample(double sample) const noexcept;
    [[nodiscard]] Location locate(double t) const noexcept;
    [[nodiscard]] Location locate(double t, std::size_t& interval) const noexcept;
    [[nodiscard]] double distanceAt(double t) const noexcept;
    [[nodiscard]] SplineFrame frameAt(Location at) const noexcept;
    [[nodiscard]] glm::dvec3 evaluate(Location at) const noexcept {
        const Segment& s = segments_[at.segment];
        const double u = at.u;
        return s.a + u * (s.b + u * (s.c + u * s.d));
    }
    /// The segments under a refinement's bracket (SplinePath.cpp).
    struct BracketSpan;
    [[nodiscard]] BracketSpan spanOf(double lo, double hi, const glm::dvec3& point) const noexcept;
    [[nodiscard]] glm::dvec3 direction(Location at) const noexcept;
    [[nodiscard]] static double intervalLength(const Segment& segment, double u0,
                                               double u1) noexcept;
    [[nodiscard]] static glm::dvec3 derivative(const Segment& segment, double u) noexcept;
    [[nodiscard]] double speed(Location at) const noexcept;
    [[nodiscard]] static glm::dvec3 rightAt(const glm::dvec3& forward,
                                            const glm::dvec3& heading) noexcept;
    [[nodiscard]] double refine(std::size_t entry, const glm::dvec3& point) const noexcept;
    [[nodiscard]] std::optional<double> newtonFrom(std::size_t entry, double lo, double hi,
                                                   const glm::dvec3& point) const noexcept;
    [[nodiscard]] std::size_t closestTableEntry(const glm::dvec3& point) const noexcept;
    [[nodiscard]] std::size_t closestTableEntry(const glm::dvec3& point,
                                                std::size_t seed) const noexcept;
    [[nodiscard]] std::size_t closestFrom(std::size_t firstBlock, std::size_t best,
                                          const glm::dvec3& point) const noexcept;
    [[nodiscard]] std::optional<std::size_t> closestNear(const glm::dvec3& point,
                                                         const NearestSeed& seed) const noexcept;
    void remember(const glm::dvec3& point, std::size_t entry, NearestSeed& seed) const noexcept;
    void scanBlock(std::size_t block, const glm::dvec3& point, std::size_t& best,
                   double& bestDistance) const noexcept;

    std::vector<glm::vec3> points_;
    std::vector<Segment> segments_;
    /// Arc length from the start to table entry i; entry i sits at segment
    /// i / kSamplesPerSegment, u = (i % kSamplesPerSegment) / kSamplesPerSegment
    /// (the last entry at the end of the last segment).
    std::vector<double> distances_;
    /// Curve point at each table entry, for the coarse pass of nearest().
    std::vector<glm::vec3> samplePoints_;
    /// A bounding sphere round each run of kBlockEntries consecutive table
    /// points, so the coarse pass of nearest() skips runs that cannot hold
    /// the closest point.
    struct SampleBlock {
        glm::dvec3 centre;
        double radius;
    };
    static constexpr std::size_t kBlockEntries = 16;
    std::vector<SampleBlock> sampleBlocks_;
    [[nodiscard]] static double lowerBound(const SampleBlock& block, const glm::dvec3& point) noexcept;
    /// Parametric speed |dc/du| at both ends of each table interval (the two
    /// segments meeting at a control point have different speeds there).
    std::vector<Speeds> speeds_;
    double length_ = 0.0;
    std::uint64_t id_ = 0;
};

}  // namespace engine
