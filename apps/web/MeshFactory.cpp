/*
 * Generates triangle lists for simple solids in code: boxes and flat quads come from addQuad,
 * round shapes from turning an outline about the Y axis in lathe. Geometry ends in addTriangle,
 * which takes the face normal from the corner order, so the winding a caller chooses decides which
 * way a face looks. The build functions start from an empty mesh, add all the geometry and run
 * fillGradient last, because the gradient needs the finished height range. Nothing is kept between
 * calls.
 */
#include "apps/web/MeshFactory.h"

#include <algorithm>
#include <cmath>

namespace race_web {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int kRoundSides = 18;  ///< facets around spheres, capsules and cylinders
constexpr int kArcSteps = 5;     ///< facets along a quarter circle

/// Profile of a solid of revolution, from the bottom pole up: (radius, height).
std::vector<glm::vec2> sphereProfile(float radius, float centreBelow, float centreAbove) {
    // The lower arc climbs from the pole to the equator, the upper one from the equator to the
    // other pole. With the centres apart, as for the capsule (-0.5 and 0.5, radius 0.5), the two
    // equator rows become the ends of a straight wall, and the whole runs from -1 to 1.
    std::vector<glm::vec2> profile;
    for (int i = 0; i <= kArcSteps; ++i) {
        const float a = -kPi / 2 + (kPi / 2) * static_cast<float>(i) / kArcSteps;
        // The pole exactly on the axis: cos(-pi/2) in floats is not quite 0.
        profile.emplace_back(i == 0 ? 0.0f : radius * std::cos(a), centreBelow + radius * std::sin(a));
    }
    // Equal centres would put the equator in twice, so the upper arc then skips its first row: a
    // sphere gets 6 + 5 = 11 rows, a capsule 6 + 6 = 12.
    for (int i = centreAbove == centreBelow ? 1 : 0; i <= kArcSteps; ++i) {
        const float a = (kPi / 2) * static_cast<float>(i) / kArcSteps;
        profile.emplace_back(i == kArcSteps ? 0.0f : radius * std::cos(a), centreAbove + radius * std::sin(a));
    }
    return profile;
}

}  // namespace

void MeshFactory::addTriangle(MeshData& mesh, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec2 ua,
                              glm::vec2 ub, glm::vec2 uc) {
    // The length is twice the triangle's area, the direction follows the corner order. For a =
    // (0,0,0), b = (0,0,1), c = (1,0,1) the product is (0,1,0): a face looking up. Swapping two
    // corners would turn it over.
    const glm::vec3 cross = glm::cross(b - a, c - a);
    const float length = glm::length(cross);
    if (length < 1e-9f) return;  // the pole of a lathe: nothing to draw
    const glm::vec3 normal = cross / length;
    mesh.vertices.push_back({a, normal, ua, 0.0f});
    mesh.vertices.push_back({b, normal, ub, 0.0f});
    mesh.vertices.push_back({c, normal, uc, 0.0f});
}

// a, b, c, d counter-clockwise seen from outside.
void MeshFactory::addQuad(MeshData& mesh, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d) {
    addTriangle(mesh, a, b, c, {0, 0}, {1, 0}, {1, 1});
    addTriangle(mesh, a, c, d, {0, 0}, {1, 1}, {0, 1});
}

void MeshFactory::cube(MeshData& mesh, glm::vec3 centre, glm::vec3 size) {
    const glm::vec3 h = size * 0.5f;
    auto p = [&](float x, float y, float z) { return centre + glm::vec3(x * h.x, y * h.y, z * h.z); };
    addQuad(mesh, p(-1, 1, -1), p(-1, 1, 1), p(1, 1, 1), p(1, 1, -1));      // top
    addQuad(mesh, p(-1, -1, -1), p(1, -1, -1), p(1, -1, 1), p(-1, -1, 1));  // bottom
    addQuad(mesh, p(-1, -1, 1), p(1, -1, 1), p(1, 1, 1), p(-1, 1, 1));      // +Z
    addQuad(mesh, p(1, -1, -1), p(-1, -1, -1), p(-1, 1, -1), p(1, 1, -1));  // -Z
    addQuad(mesh, p(1, -1, 1), p(1, -1, -1), p(1, 1, -1), p(1, 1, 1));      // +X
    addQuad(mesh, p(-1, -1, -1), p(-1, -1, 1), p(-1, 1, 1), p(-1, 1, -1));  // -X
}

// Turns a profile (radius, height; bottom to top) about the Y axis. The uv
// runs around (u) and up (v).
void MeshFactory::lathe(MeshData& mesh, const std::vector<glm::vec2>& profile, int sides) {
    auto at = [&](std::size_t row, int side) {
        // Angle 0 points along +Z and grows towards +X, which the winding below relies on.
        const float a = 2.0f * kPi * static_cast<float>(side) / static_cast<float>(sides);
        return glm::vec3(profile[row].x * std::sin(a), profile[row].y, profile[row].x * std::cos(a));
    };
    // v counts rows, not height: the cylinder's four points make three steps, so its wall covers v
    // from 1/3 to 2/3.
    const float rows = static_cast<float>(profile.size() - 1);
    for (std::size_t row = 0; row + 1 < profile.size(); ++row) {
        for (int side = 0; side < sides; ++side) {
            // On an axis row two corners coincide: a and b at the bottom, c and d at the top. One
            // of the two triangles then has no area and addTriangle drops it, which leaves a fan.
            const glm::vec3 a = at(row, side), b = at(row, side + 1);
            const glm::vec3 c = at(row + 1, side + 1), d = at(row + 1, side);
            const float u0 = static_cast<float>(side) / sides, u1 = static_cast<float>(side + 1) / sides;
            const float v0 = static_cast<float>(row) / rows, v1 = static_cast<float>(row + 1) / rows;
            // Seen from outside, the angle grows to the right: a, b, c, d is counter-clockwise.
            addTriangle(mesh, a, b, c, {u0, v0}, {u1, v0}, {u1, v1});
            addTriangle(mesh, a, c, d, {u0, v0}, {u1, v1}, {u0, v1});
        }
    }
}

void MeshFactory::fillGradient(MeshData& mesh) {
    if (mesh.vertices.empty()) return;
    float low = mesh.vertices.front().position.y, high = low;
    for (const MeshVertex& v : mesh.vertices) {
        low = std::min(low, v.position.y);
        high = std::max(high, v.position.y);
    }
    const float span = high - low;
    // A flat mesh such as the plane or the disc has no height to divide by and takes 1, the top
    // colour. In the crown, which spans -1 to 1, the rim at height 0 gets 0.5.
    for (MeshVertex& v : mesh.vertices) v.gradient = span > 0.0f ? (v.position.y - low) / span : 1.0f;
}

MeshData MeshFactory::build(engine::MeshPrimitive primitive) {
    MeshData mesh;
    switch (primitive) {
        case engine::MeshPrimitive::Cube:
            cube(mesh, glm::vec3(0.0f), glm::vec3(1.0f));
            break;
        case engine::MeshPrimitive::Sphere:
            lathe(mesh, sphereProfile(0.5f, 0.0f, 0.0f), kRoundSides);
            break;
        case engine::MeshPrimitive::Capsule:
            lathe(mesh, sphereProfile(0.5f, -0.5f, 0.5f), kRoundSides);
            break;
        case engine::MeshPrimitive::Cylinder:
            lathe(mesh, {{0.0f, -1.0f}, {0.5f, -1.0f}, {0.5f, 1.0f}, {0.0f, 1.0f}}, kRoundSides);
            break;
        case engine::MeshPrimitive::Plane:
            addQuad(mesh, {-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5});
            break;
        case engine::MeshPrimitive::Quad:
            addQuad(mesh, {0.5f, -0.5f, 0}, {-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0});
            break;
    }
    fillGradient(mesh);
    return mesh;
}

MeshData MeshFactory::build(ExtraMesh extra) {
    MeshData mesh;
    switch (extra) {
        // The profile goes up the outside, in over the rim, down the inside to -0.6 and back to
        // the axis, which makes an open bowl. The direction of travel turns the faces, so the
        // downward stretch looks at the axis.
        case ExtraMesh::Crown: {
            // A band in the lower half, five points rising from it to the top.
            lathe(mesh, {{0.0f, -1.0f}, {0.5f, -1.0f}, {0.5f, 0.0f}, {0.38f, 0.0f}, {0.38f, -0.6f}, {0.0f, -0.6f}},
                  kRoundSides);
            for (int i = 0; i < 5; ++i) {
                const float a = 2.0f * kPi * static_cast<float>(i) / 5.0f;
                const glm::vec3 out(std::sin(a), 0.0f, std::cos(a));
                // For i = 0, out is +Z and side is +X. Each point is a four-sided pyramid without
                // a base, 0.28 wide and 0.1 deep, centred on radius 0.4.
                const glm::vec3 side(out.z, 0.0f, -out.x);
                const glm::vec3 base = out * 0.4f;
                const glm::vec3 tip = out * 0.4f + glm::vec3(0.0f, 1.0f, 0.0f);
                const glm::vec3 l = base - side * 0.14f, r = base + side * 0.14f;
                const glm::vec3 in = -out * 0.05f, o = out * 0.05f;
                addTriangle(mesh, l + o, r + o, tip, {0, 0}, {1, 0}, {0.5f, 1});  // front, outward
                addTriangle(mesh, r + in, l + in, tip, {0, 0}, {1, 0}, {0.5f, 1});  // back, inward
                addTriangle(mesh, l + in, l + o, tip, {0, 0}, {1, 0}, {0.5f, 1});
                addTriangle(mesh, r + o, r + in, tip, {0, 0}, {1, 0}, {0.5f, 1});
            }
            break;
        }
        case ExtraMesh::Disc:
            for (int i = 0; i < kRoundSides; ++i) {
                const float a0 = 2.0f * kPi * static_cast<float>(i) / kRoundSides;
                const float a1 = 2.0f * kPi * static_cast<float>(i + 1) / kRoundSides;
                addTriangle(mesh, {0, 0, 0}, {std::sin(a0), 0, std::cos(a0)}, {std::sin(a1), 0, std::cos(a1)},
                            {0.5f, 0.5f}, {1, 0}, {1, 1});
            }
            break;
    }
    fillGradient(mesh);
    return mesh;
}

}  // namespace race_web
