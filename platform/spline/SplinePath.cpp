#include "platform/spline/SplinePath.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <utility>

#include <glm/common.hpp>
#include <glm/geometric.hpp>

namespace engine {

namespace {

constexpr glm::dvec3 kWorldUp{0.0, 1.0, 0.0};
constexpr glm::dvec3 kDefaultHeading{0.0, 0.0, 1.0};

/// Below this horizontal share a unit tangent counts as vertical: its own
/// heading would be rounding noise.
constexpr double kVerticalTolerance = 1e-4;

/// Below this horizontal share (about 75 degrees of slope) a direction counts
/// as steep: a ladder. Its horizontal part then says little about which way
/// the runner faces, since a rung that leans back a little reverses it.
constexpr double kSteepShare = 0.25;

/// Derivatives shorter than this share of the segment's chord count as zero
/// (only at a 180-degree reversal of the course, A -> B -> A).
constexpr double kStationaryTolerance = 1e-9;

/// 5-point Gauss-Legendre nodes and weights on 0..1.
constexpr std::array<double, 5> kGaussNodes{0.046910077030668, 0.230765344947158, 0.5,
                                            0.769234655052842, 0.953089922969332};
constexpr std::array<double, 5> kGaussWeights{0.118463442528095, 0.239314335249683,
                                              0.284444444444444, 0.239314335249683,
                                              0.118463442528095};

/// Two doubles in one register (SSE2, WebAssembly SIMD), for the x and y of
/// the nearest-point search; each lane rounds as a double of its own does.
using DoublePair = double __attribute__((vector_size(16)));

/// Golden-section steps in nearest(): shrinks a two-interval bracket (an eighth
/// of a segment) by 0.618^36, about 3e-8: finer than a float course position
/// tells apart on any course.
constexpr int kRefineSteps = 36;

[[nodiscard]] bool isFinite(const glm::vec3& p) noexcept {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

void report(std::string* error, std::string message) {
    if (error != nullptr) {
        *error = std::move(message);
    }
}

[[nodiscard]] std::vector<glm::vec3> withoutConsecutiveDuplicates(
    const std::vector<glm::vec3>& points) {
    std::vector<glm::vec3> kept;
    kept.reserve(points.size());
    for (const glm::vec3& p : points) {
        if (kept.empty() ||
            glm::distance(glm::dvec3(kept.back()), glm::dvec3(p)) >= SplinePath::kMinPointSpacing) {
            kept.push_back(p);
        }
    }
    return kept;
}

/// Share of an interval's arc length covered at parameter share w, with the
/// speed running linearly from v0 to v1 across the interval.
[[nodiscard]] double distanceShare(double v0, double v1, double w) noexcept {
    const double mean = 0.5 * (v0 + v1);
    return mean > 0.0 ? w * (v0 + 0.5 * (v1 - v0) * w) / mean : w;
}

/// Inverse of distanceShare: the parameter share that covers `share` of the
/// interval's arc length. Written to stay exact when v0 is zero (a reversal).
[[nodiscard]] double parameterShare(double v0, double v1, double share) noexcept {
    const double sum = v0 + v1;
    if (!(sum > 0.0)) {
        return share;
    }
    const double root = std::sqrt(std::max(0.0, v0 * v0 + (v1 - v0) * share * sum));
    const double denominator = v0 + root;
    return denominator > 0.0 ? std::clamp(share * sum / denominator, 0.0, 1.0) : share;
}

[[nodiscard]] glm::dvec3 rightOf(const glm::dvec3& heading) noexcept {
    return glm::normalize(glm::cross(kWorldUp, heading));
}

}  // namespace

std::optional<SplinePath> SplinePath::create(std::vector<glm::vec3> points, std::string* error) {
    if (points.size() < 2) {
        report(error, "spline: a course needs at least two control points, got " +
                          std::to_string(points.size()));
        return std::nullopt;
    }
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (!isFinite(points[i])) {
            report(error, "spline: control point " + std::to_string(i) +
                              " has a non-finite coordinate");
            return std::nullopt;
        }
    }
    std::vector<glm::vec3> kept = withoutConsecutiveDuplicates(points);
    if (kept.size() < 2) {
        report(error, "spline: all control points coincide, the course has zero length");
        return std::nullopt;
    }
    SplinePath path(std::move(kept));
    if (!(path.length_ > 0.0) || !std::isfinite(path.length_)) {
        report(error, "spline: the course length is not a finite positive number");
        return std::nullopt;
    }
    return path;
}

SplinePath::SplinePath(std::vector<glm::vec3> points) : points_(std::move(points)) {
    // Courses are built on several threads at once (balance runs): the count is shared.
    static std::atomic<std::uint64_t> built{0};
    id_ = ++built;
    buildSegments();
    buildHeadings();
    buildTable();
}

// Each segment P1 -> P2 of a centripetal Catmull-Rom curve (knot steps
// |P(i+1) - P(i)|^0.5) is the cubic Hermite whose end tangents are the
// Barry-Goldman derivatives, rescaled to u in 0..1. Storing it as a polynomial
// makes evaluation and its derivative a handful of multiply-adds.
void SplinePath::buildSegments() {
    const std::size_t n = points_.size();
    auto point = [&](std::ptrdiff_t i) -> glm::dvec3 {
        if (i < 0) {
            return 2.0 * glm::dvec3(points_[0]) - glm::dvec3(points_[1]);
        }
        if (i >= static_cast<std::ptrdiff_t>(n)) {
            return 2.0 * glm::dvec3(points_[n - 1]) - glm::dvec3(points_[n - 2]);
        }
        return glm::dvec3(points_[static_cast<std::size_t>(i)]);
    };
    segments_.reserve(n - 1);
    for (std::size_t s = 0; s + 1 < n; ++s) {
        const auto i = static_cast<std::ptrdiff_t>(s);
        const glm::dvec3 p0 = point(i - 1), p1 = point(i), p2 = point(i + 1), p3 = point(i + 2);
        const double k01 = std::sqrt(glm::distance(p0, p1));
        const double k12 = std::sqrt(glm::distance(p1, p2));
        const double k23 = std::sqrt(glm::distance(p2, p3));
        const glm::dvec3 m1 = (p1 - p0) / k01 - (p2 - p0) / (k01 + k12) + (p2 - p1) / k12;
        const glm::dvec3 m2 = (p2 - p1) / k12 - (p3 - p1) / (k12 + k23) + (p3 - p2) / k23;
        const glm::dvec3 t1 = m1 * k12, t2 = m2 * k12;
        const double chord = glm::length(glm::dvec3(points_[s + 1]) - glm::dvec3(points_[s]));
        segments_.push_back(Segment{p1, t1, 3.0 * (p2 - p1) - 2.0 * t1 - t2,
                                    2.0 * (p1 - p2) + t1 + t2, kDefaultHeading,
                                    kStationaryTolerance * chord});
    }
}

// A steep segment (a ladder) takes the heading of the nearest segment before
// it (the way the runner approached), or after it at the start of the course.
// On a course that is steep throughout, each segment's own horizontal
// direction is the best there is; a course of vertical segments only faces +Z.
void SplinePath::buildHeadings() {
    for (double threshold : {kSteepShare, kVerticalTolerance}) {
        if (assignHeadings(threshold)) {
            return;
        }
    }
}

bool SplinePath::assignHeadings(double steepShare) {
    std::vector<bool> known(segments_.size(), false);
    for (std::size_t s = 0; s < segments_.size(); ++s) {
        const glm::dvec3 chord = glm::dvec3(points_[s + 1]) - glm::dvec3(points_[s]);
        const glm::dvec3 flat{chord.x, 0.0, chord.z};
        if (glm::length(flat) >= steepShare * glm::length(chord)) {
            segments_[s].heading = glm::normalize(flat);
            known[s] = true;
        }
    }
    const auto first = std::find(known.begin(), known.end(), true);
    if (first == known.end()) {
        return false;
    }
    glm::dvec3 carried = segments_[static_cast<std::size_t>(first - known.begin())].heading;
    for (std::size_t s = 0; s < segments_.size(); ++s) {
        if (known[s]) {
            carried = segments_[s].heading;
        } else {
            segments_[s].heading = carried;
        }
    }
    return true;
}

void SplinePath::buildTable() {
    const std::size_t entries = segments_.size() * kSamplesPerSegment + 1;
    distances_.reserve(entries);
    samplePoints_.reserve(entries);
    speeds_.reserve(entries - 1);
    distances_.push_back(0.0);
    samplePoints_.push_back(points_.front());
    for (std::size_t s = 0; s < segments_.size(); ++s) {
        for (int k = 0; k < kSamplesPerSegment; ++k) {
            const double u0 = static_cast<double>(k) / kSamplesPerSegment;
            const double u1 = static_cast<double>(k + 1) / kSamplesPerSegment;
            distances_.push_back(distances_.back() + intervalLength(segments_[s], u0, u1));
            samplePoints_.push_back(glm::vec3(evaluate(Location{s, u1})));
            speeds_.push_back(Speeds{speed(Location{s, u0}), speed(Location{s, u1})});
        }
    }
    length_ = distances_.back();
    buildSampleBlocks();
}

// Centre of each run's bounding box and the distance to its farthest point,
// measured exactly as the coarse pass measures.
void SplinePath::buildSampleBlocks() {
    sampleBlocks_.clear();
    for (std::size_t first = 0; first < samplePoints_.size(); first += kBlockEntries) {
        const std::size_t end = std::min(samplePoints_.size(), first + kBlockEntries);
        glm::dvec3 low(samplePoints_[first]), high(samplePoints_[first]);
        for (std::size_t i = first + 1; i < end; ++i) {
            low = glm::min(low, glm::dvec3(samplePoints_[i]));
            high = glm::max(high, glm::dvec3(samplePoints_[i]));
        }
        const glm::dvec3 centre = 0.5 * (low + high);
        double radius = 0.0;
        for (std::size_t i = first; i < end; ++i) {
            radius = std::max(radius, glm::distance(glm::dvec3(samplePoints_[i]), centre));
        }
        sampleBlocks_.push_back(SampleBlock{centre, radius});
    }
}

double SplinePath::intervalLength(const Segment& segment, double u0, double u1) noexcept {
    const double width = u1 - u0;
    double sum = 0.0;
    for (std::size_t i = 0; i < kGaussNodes.size(); ++i) {
        sum += kGaussWeights[i] * glm::length(derivative(segment, u0 + width * kGaussNodes[i]));
    }
    return sum * width;
}

glm::dvec3 SplinePath::derivative(const Segment& segment, double u) noexcept {
    return segment.b + u * (2.0 * segment.c + u * 3.0 * segment.d);
}

double SplinePath::speed(Location at) const noexcept {
    return glm::length(derivative(segments_[at.segment], at.u));
}

glm::vec3 SplinePath::position(double t) const noexcept {
    return glm::vec3(evaluate(locate(t)));
}

glm::vec3 SplinePath::tangent(double t) const noexcept {
    return glm::vec3(direction(locate(t)));
}

SplineFrame SplinePath::frame(double t) const noexcept { return frameAt(locate(t)); }

SplineFrame SplinePath::frame(double t, std::size_t& interval) const noexcept {
    return frameAt(locate(t, interval));
}

SplineFrame SplinePath::frameAt(Location at) const noexcept {
    const glm::dvec3 forward = direction(at);
    const glm::dvec3 right = rightAt(forward, segments_[at.segment].heading);
    const glm::dvec3 up = glm::cross(forward, right);
    return SplineFrame{glm::vec3(evaluate(at)), glm::vec3(forward), glm::vec3(right),
                       glm::vec3(glm::normalize(up))};
}

// Right is fixed by the tangent up to its sign. On steep ground the sign
// follows the segment's heading, so a climber keeps facing the ladder even
// where the rungs lean back and the tangent's horizontal part turns around
// (up then points away from the ladder, as a climber's back does).
glm::dvec3 SplinePath::rightAt(const glm::dvec3& forward, const glm::dvec3& heading) noexcept {
    const glm::dvec3 flat{forward.x, 0.0, forward.z};
    const double share = glm::length(flat);
    if (share <= kVerticalTolerance) {
        return rightOf(heading);
    }
    const glm::dvec3 right = rightOf(flat);
    return share < kSteepShare && glm::dot(right, rightOf(heading)) < 0.0 ? -right : right;
}

glm::vec3 SplinePath::offsetPosition(double t, glm::vec2 offset) const noexcept {
    return offsetPosition(frame(t), offset);
}

glm::vec3 SplinePath::offsetPosition(const SplineFrame& f, glm::vec2 offset) noexcept {
    return f.position + f.right * offset.x + glm::vec3(kWorldUp) * offset.y;
}

double SplinePath::nearest(glm::vec3 point) const noexcept {
    if (!isFinite(point)) {
        return 0.0;
    }
    const glm::dvec3 at(point);
    return distanceAtSample(refine(closestTableEntry(at), at)) / length_;
}

double SplinePath::nearest(glm::vec3 point, NearestSeed& seed) const noexcept {
    if (!isFinite(point)) {
        return 0.0;
    }
    const glm::dvec3 at(point);
    const bool seeded = seed.path == id_ && seed.entry < samplePoints_.size();
    if (const auto near = seeded ? closestNear(at, seed) : std::nullopt) {
        seed.entry = *near;
    } else {
        remember(at, seeded ? closestTableEntry(at, seed.entry) : closestTableEntry(at), seed);
    }
    return distanceAtSample(refine(seed.entry, at)) / length_;
}

// The closest entry from the runs kept near the last full pass, when no other
// run can hold one as near. Every other run's lowerBound there was at least
// the clearance, and the point has moved `moved` since: its entries are
// farther now than clearance - moved, up to rounding far inside the 1e-9
// margins (lowerBound's own and the one here). An entry nearer than that
// from the kept runs is then the first of the nearest, as the full pass finds it.
std::optional<std::size_t> SplinePath::closestNear(const glm::dvec3& point,
                                                   const NearestSeed& seed) const noexcept {
    if (seed.nearCount == 0) {
        return std::nullopt;
    }
    std::size_t best = seed.entry;
    double bestDistance = glm::distance(glm::dvec3(samplePoints_[best]), point);
    // A kept run whose sphere lies farther than the best so far holds no
    // entry as near, by the test of closestFrom().
    for (std::size_t k = 0; k < seed.nearCount; ++k) {
        if (lowerBound(sampleBlocks_[seed.near[k]], point) <= bestDistance) {
            scanBlock(seed.near[k], point, best, bestDistance);
        }
    }
    if (!std::isfinite(seed.clearance)) {
        return best;  // every run was kept
    }
    const double moved = glm::distance(point, seed.from);
    const double margin = 1e-9 * (seed.clearance + moved + bestDistance + 1.0);
    if (bestDistance + moved + margin < seed.clearance) {
        return best;
    }
    return std::nullopt;
}

// Keeps the runs that come within reach of `point` (its closest entry's
// distance plus kSeedReach), so that the searches for points nearby scan only
// those while they have moved less than about half the reach.
void SplinePath::remember(const glm::dvec3& point, std::size_t entry, NearestSeed& seed) const noexcept {
    constexpr double kSeedReach = 1.0;  // world units: some frames of a runner's drift
    seed = NearestSeed{id_, entry, point, {}, 0, std::numeric_limits<double>::infinity()};
    const double reach = glm::distance(glm::dvec3(samplePoints_[entry]), point) + kSeedReach;
    bool kept = true;
    for (std::size_t b = 0; b < sampleBlocks_.size(); ++b) {
        const double bound = lowerBound(sampleBlocks_[b], point);
        if (bound > reach) {
            seed.clearance = std::min(seed.clearance, bound);
        } else if (seed.nearCount < seed.near.size()) {
            seed.near[seed.nearCount++] = static_cast<std::uint32_t>(b);
        } else {
            kept = false;
        }
    }
    if (!kept) {
        seed.nearCount = 0;
    }
}

// The squared distance from evaluate(locateSample(sample)) to `point` for the
// samples of a refinement's bracket, with x and y side by side in one
// register pair. (The square has the same nearest point, without a root.)
//
// A bracket is two table intervals wide, an eighth of a segment, so it lies in
// one segment or crosses into the next. locateSample() is monotonic, so every
// sample of the bracket (the search never leaves it: each probe lies between
// the current ends) takes the first segment below the second's start and the
// second from there. Its parameter, the sample's share of a segment less the
// segment's index, then already lies in 0..1, where locateSample() clamps it.
struct SplinePath::BracketSpan {
    using Pair = DoublePair;
    struct Lanes {
        Pair a, b, c, d;  // x and y of the segment's coefficients
        double az, bz, cz, dz;
        double index;
    };
    Lanes first, second;
    Pair pointXY;
    double pointZ;

    static Lanes lanesOf(const Segment& s, std::size_t index) noexcept {
        return Lanes{{s.a.x, s.a.y}, {s.b.x, s.b.y}, {s.c.x, s.c.y}, {s.d.x, s.d.y},
                     s.a.z, s.b.z, s.c.z, s.d.z, static_cast<double>(index)};
    }

    [[nodiscard]] double squaredDistance(double sample) const noexcept {
        const double perSegment = sample / kSamplesPerSegment;
        const Lanes& s = perSegment >= second.index ? second : first;
        const double u = perSegment - s.index;
        const Pair uu = {u, u};
        const Pair xy = s.a + uu * (s.b + uu * (s.c + uu * s.d));
        const double z = s.az + u * (s.bz + u * (s.cz + u * s.dz));
        const Pair dxy = xy - pointXY;
        const double dz = z - pointZ;
        const Pair square = dxy * dxy;
        return square[0] + square[1] + dz * dz;
    }
};

SplinePath::BracketSpan SplinePath::spanOf(double lo, double hi, const glm::dvec3& point) const noexcept {
    const std::size_t first = locateSample(lo).segment;
    const std::size_t second = locateSample(hi).segment;
    return BracketSpan{BracketSpan::lanesOf(segments_[first], first),
                       BracketSpan::lanesOf(segments_[second], second), {point.x, point.y}, point.z};
}

// Newton steps on the derivative of the squared distance, from the table
// entry: within a table interval of the minimum the curve is nearly straight,
// and a few steps end where the golden section's 41 evaluations would. None
// when a step leaves the bracket or finds no minimum (a maximum or an
// inflection nearby, a minimum on a course end): the golden section decides.
// The start is the entry, not an earlier answer, so the result depends on
// the point alone.
std::optional<double> SplinePath::newtonFrom(std::size_t entry, double lo, double hi,
                                             const glm::dvec3& point) const noexcept {
    constexpr int kMaxSteps = 8;
    constexpr double kConverged = 1e-9;  // table intervals: far below a float course position
    double sample = static_cast<double>(entry);
    for (int step = 0; step < kMaxSteps; ++step) {
        const Location at = locateSample(sample);
        const Segment& seg = segments_[at.segment];
        const double u = at.u;
        const glm::dvec3 offset = seg.a + u * (seg.b + u * (seg.c + u * seg.d)) - point;
        const glm::dvec3 d1 = derivative(seg, u);
        const glm::dvec3 d2 = 2.0 * seg.c + (6.0 * u) * seg.d;
        const double slope = glm::dot(offset, d1);
        const double curvature = glm::dot(d1, d1) + glm::dot(offset, d2);
        if (!(curvature > 0.0)) return std::nullopt;
        const double next = sample - slope / curvature * kSamplesPerSegment;
        if (!(next >= lo && next <= hi)) return std::nullopt;
        if (std::abs(next - sample) < kConverged) return next;
        sample = next;
    }
    return std::nullopt;
}

// A golden-section search on the exact curve across the table intervals
// either side of the closest entry.
double SplinePath::refine(std::size_t entry, const glm::dvec3& point) const noexcept {
    const double last = static_cast<double>(samplePoints_.size() - 1);
    double lo = std::max(0.0, static_cast<double>(entry) - 1.0);
    double hi = std::min(last, static_cast<double>(entry) + 1.0);
    const BracketSpan span = spanOf(lo, hi, point);
    if (const auto found = newtonFrom(entry, lo, hi, point)) {
        // An inner minimum; one of the bracket's ends may still lie nearer.
        double best = *found;
        double bestCost = span.squaredDistance(best);
        for (const double end : {lo, hi}) {
            if (const double c = span.squaredDistance(end); c < bestCost) {
                bestCost = c;
                best = end;
            }
        }
        return best;
    }
    // 41 evaluations a call: a lambda, so that each inlines.
    const auto curveDistance = [&span](double sample) { return span.squaredDistance(sample); };
    constexpr double kRatio = 0.6180339887498949;
    double x1 = hi - kRatio * (hi - lo), x2 = lo + kRatio * (hi - lo);
    double f1 = curveDistance(x1), f2 = curveDistance(x2);
    // One evaluation site, the bracket's side picked by selects: the branch
    // on f1 <= f2 goes either way at random.
    for (int step = 0; step < kRefineSteps; ++step) {
        const bool low = f1 <= f2;  // the minimum lies in lo..x2
        hi = low ? x2 : hi;
        lo = low ? lo : x1;
        const double inner = low ? x1 : x2;  // the probe that stays
        const double kept = low ? f1 : f2;
        const double probe = low ? hi - kRatio * (hi - lo) : lo + kRatio * (hi - lo);
        const double value = curveDistance(probe);
        x1 = low ? probe : inner;
        f1 = low ? value : kept;
        x2 = low ? inner : probe;
        f2 = low ? kept : value;
    }
    // The bracket ends are candidates too: the minimum may sit on a course end.
    double bestSample = 0.5 * (lo + hi);
    double bestCost = curveDistance(bestSample);
    for (double candidate : {std::max(0.0, static_cast<double>(entry) - 1.0),
                             std::min(last, static_cast<double>(entry) + 1.0)}) {
        if (const double c = curveDistance(candidate); c < bestCost) {
            bestCost = c;
            bestSample = candidate;
        }
    }
    return bestSample;
}

double SplinePath::lowerBound(const SampleBlock& block, const glm::dvec3& point) noexcept {
    const double toCentre = glm::distance(block.centre, point);
    return toCentre - block.radius - 1e-9 * (toCentre + block.radius + 1.0);
}

// The table entry nearest to `point`, the first of equals, as a scan of every
// entry would find it. The run whose sphere comes nearest is scanned first for
// a good bound.
std::size_t SplinePath::closestTableEntry(const glm::dvec3& point) const noexcept {
    std::size_t first = 0;
    double firstBound = lowerBound(sampleBlocks_[0], point);
    for (std::size_t b = 1; b < sampleBlocks_.size(); ++b) {
        if (const double bound = lowerBound(sampleBlocks_[b], point); bound < firstBound) {
            firstBound = bound;
            first = b;
        }
    }
    return closestFrom(first, first * kBlockEntries, point);
}

// The same entry, with the first bound taken from a given entry (the last
// answer for a point nearby) and its run scanned first.
std::size_t SplinePath::closestTableEntry(const glm::dvec3& point, std::size_t seed) const noexcept {
    return closestFrom(seed / kBlockEntries, seed, point);
}

// Starts from entry `best` of run `firstBlock`, scans that run, then every
// other run unless even its sphere's nearest surface is farther than the best
// entry so far. The margin of lowerBound covers the rounding of the sphere
// test, so a skipped run never holds an entry as near as the best; and as
// the scan keeps the first of equals, neither the starting entry nor the
// order of the runs changes the answer.
std::size_t SplinePath::closestFrom(std::size_t firstBlock, std::size_t best,
                                    const glm::dvec3& point) const noexcept {
    double bestDistance = glm::distance(glm::dvec3(samplePoints_[best]), point);
    scanBlock(firstBlock, point, best, bestDistance);
    for (std::size_t b = 0; b < sampleBlocks_.size(); ++b) {
        if (b != firstBlock && lowerBound(sampleBlocks_[b], point) <= bestDistance) {
            scanBlock(b, point, best, bestDistance);
        }
    }
    return best;
}

void SplinePath::scanBlock(std::size_t block, const glm::dvec3& point, std::size_t& best,
                           double& bestDistance) const noexcept {
    const std::size_t end = std::min(samplePoints_.size(), (block + 1) * kBlockEntries);
    // glm::distance(glm::dvec3(samplePoints_[i]), point), x and y side by
    // side; the best so far in locals, which through the references every
    // entry would reload.
    const DoublePair atXY = {point.x, point.y};
    const double atZ = point.z;
    std::size_t closest = best;
    double closestDistance = bestDistance;
    for (std::size_t i = block * kBlockEntries; i < end; ++i) {
        const glm::vec3& entry = samplePoints_[i];
        const DoublePair xy = atXY - DoublePair{entry.x, entry.y};
        const double z = atZ - static_cast<double>(entry.z);
        const DoublePair square = xy * xy;
        const double d = std::sqrt(square[0] + square[1] + z * z);
        if (d < closestDistance || (d == closestDistance && i < closest)) {
            closestDistance = d;
            closest = i;
        }
    }
    best = closest;
    bestDistance = closestDistance;
}

// Inside one table interval the parametric speed is taken as linear in u, from
// its values at the two entries: arc length is then quadratic in u and both
// directions of the mapping are closed-form. This is exact to third order in
// the interval width, where a straight proportion would be second order only.
double SplinePath::sampleAtDistance(double distance) const noexcept {
    return sampleInInterval(intervalOf(distance), distance);
}

std::size_t SplinePath::intervalOf(double distance) const noexcept {
    const auto upper = std::upper_bound(distances_.begin(), distances_.end(), distance);
    const std::size_t last = distances_.size() - 2;
    return std::min(
        static_cast<std::size_t>(std::max<std::ptrdiff_t>(upper - distances_.begin() - 1, 0)),
        last);
}

// Whether intervalOf(distance) is i, by the comparisons of its search: the
// first interval takes every distance before its end, the last every one
// from its start.
bool SplinePath::intervalHolds(std::size_t i, double distance) const noexcept {
    const std::size_t last = distances_.size() - 2;
    return i <= last && (i == 0 || !(distance < distances_[i])) &&
           (i == last || distance < distances_[i + 1]);
}

double SplinePath::sampleInInterval(std::size_t i, double distance) const noexcept {
    const double span = distances_[i + 1] - distances_[i];
    const double share = span > 0.0 ? std::clamp((distance - distances_[i]) / span, 0.0, 1.0)
                                    : 0.0;
    return static_cast<double>(i) + parameterShare(speeds_[i].start, speeds_[i].end, share);
}

double SplinePath::distanceAtSample(double sample) const noexcept {
    const std::size_t last = distances_.size() - 2;
    const std::size_t i = std::min(static_cast<std::size_t>(std::max(0.0, sample)), last);
    const double w = std::clamp(sample - static_cast<double>(i), 0.0, 1.0);
    return distances_[i] + distanceShare(speeds_[i].start, speeds_[i].end, w) *
                               (distances_[i + 1] - distances_[i]);
}

SplinePath::Location SplinePath::locate(double t) const noexcept {
    return locateSample(sampleAtDistance(distanceAt(t)));
}

// A follower moves a little each frame: mostly it stays in its interval, at
// times it enters the next, and only a jump needs the search.
SplinePath::Location SplinePath::locate(double t, std::size_t& interval) const noexcept {
    const double distance = distanceAt(t);
    if (!intervalHolds(interval, distance)) {
        interval = intervalHolds(interval + 1, distance) ? interval + 1 : intervalOf(distance);
    }
    return locateSample(sampleInInterval(interval, distance));
}

double SplinePath::distanceAt(double t) const noexcept {
    const double clamped = t >= 0.0 ? std::min(t, 1.0) : 0.0;  // NaN fails t >= 0
    return clamped * length_;
}

// Forward unit tangent. At a full reversal the first derivative vanishes; the
// curve then leaves along +c'' (at the segment's start) and arrives along -c''
// (at its end), and the chord is the last resort.
glm::dvec3 SplinePath::direction(Location at) const noexcept {
    const Segment& s = segments_[at.segment];
    const double u = at.u;
    const double tiny = s.stationary;
    const glm::dvec3 first = derivative(s, u);
    // glm::normalize(v) is v * (1 / length(v)): the length is taken once.
    if (const double speed = glm::length(first); speed > tiny) {
        return first * (1.0 / speed);
    }
    const glm::dvec3 second = (u < 0.5 ? 1.0 : -1.0) * (2.0 * s.c + 6.0 * u * s.d);
    if (glm::length(second) > tiny) {
        return glm::normalize(second);
    }
    return glm::normalize(glm::dvec3(points_[at.segment + 1]) - glm::dvec3(points_[at.segment]));
}

}  // namespace engine
