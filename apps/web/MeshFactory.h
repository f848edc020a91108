#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "platform/render/MeshRenderer.h"

namespace race_web {

/// One corner of a drawn triangle.
struct MeshVertex {
    glm::vec3 position{0.0f};
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
    glm::vec2 uv{0.0f};
    /// 0 at the mesh's lowest point, 1 at its highest: where the corner sits
    /// between the bottom and the top colour of a gradient material.
    float gradient = 0.0f;
};

/// A triangle list (three vertices a triangle, no index buffer): every
/// triangle has its own corners, so normals are per face and the shading is
/// flat. Triangles wind counter-clockwise about their outward normal by the
/// right-hand rule.
struct MeshData {
    std::vector<MeshVertex> vertices;
};

/// The shapes the renderer draws beyond the scene's primitives.
enum class ExtraMesh { Crown, Disc };

/// Builds the meshes in code, at the sizes level data assumes: a unit cube;
/// a sphere of diameter 1; a capsule and a cylinder 1 across and 2 high; a
/// 10 x 10 plane facing up; a unit quad facing -Z. All centred on the origin.
class MeshFactory {
public:
    [[nodiscard]] static MeshData build(engine::MeshPrimitive primitive);
    /// The crown (a band with five points, inside the cylinder's bounds) and
    /// a flat disc of radius 1 facing up (the runners' shadows).
    [[nodiscard]] static MeshData build(ExtraMesh mesh);

private:
    static void addTriangle(MeshData& mesh, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec2 ua,
                            glm::vec2 ub, glm::vec2 uc);
    static void addQuad(MeshData& mesh, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d);
    static void cube(MeshData& mesh, glm::vec3 centre, glm::vec3 size);
    static void lathe(MeshData& mesh, const std::vector<glm::vec2>& profile, int sides);
    static void fillGradient(MeshData& mesh);
};

}  // namespace race_web
