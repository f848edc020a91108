#pragma once

#include <GLES3/gl3.h>

#include <cstddef>
#include <glm/glm.hpp>
#include <vector>

namespace race_web {

/// One copy of a mesh as the mesh shader reads it, per instance: where it is
/// and how it looks. Laid out as the shader's instance attributes, locations
/// 4 to 13 after the mesh's own 0 to 3 (see MeshBatch::create), so a batch
/// uploads its instances as they are.
struct MeshInstance {
    glm::mat4 model{1.0f};   ///< object to world
    glm::mat3 normal{1.0f};  ///< object to world for normals: the model's inverse transpose
    glm::vec4 top{1.0f};     ///< colour at the mesh's highest point, the material's tint applied
    glm::vec4 bottom{1.0f};  ///< colour at its lowest point, tinted likewise
    /// x: 1 when unlit, y: 1 with moving stripes, zw: the stripes' texture offset.
    glm::vec4 look{0.0f};
};

/// Every copy of one mesh drawn in one pass of a frame: the copies are
/// collected, then uploaded into the batch's own instance buffer and drawn
/// with a single instanced draw.
class MeshBatch {
  public:
    /// Makes the batch's vertex array: the mesh's vertices from `vertices`
    /// (MeshVertex records, `vertexCount` of them) and the instances from the
    /// batch's own buffer. A `twoSided` batch is drawn without face culling
    /// (flat strips and discs seen from either side).
    void create(GLuint vertices, GLsizei vertexCount, bool twoSided);

    void clear() noexcept;
    /// One copy, `distance` from the camera (for see-through ordering).
    void add(const MeshInstance& instance, float distance);
    [[nodiscard]] bool empty() const noexcept { return instances_.empty(); }
    /// The distance of the farthest copy; 0 when empty.
    [[nodiscard]] float farthest() const noexcept;
    /// Orders the copies from the farthest to the nearest, so that blended
    /// copies cover what lies behind them.
    void sortFarToNear();
    /// Uploads the copies and draws them all: one instanced draw.
    void draw();

  private:
    GLuint vao_ = 0;
    GLuint instanceBuffer_ = 0;
    GLsizei vertexCount_ = 0;
    bool twoSided_ = false;
    std::vector<MeshInstance> instances_;
    std::vector<float> distances_;
    std::vector<std::size_t> order_;    ///< sortFarToNear's work space, kept to reuse its memory
    std::vector<MeshInstance> sorted_;  ///< likewise
};

}  // namespace race_web
