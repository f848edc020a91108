/*
 * Collects the copies of one mesh on the CPU and draws them with a single instanced call. The
 * vertex array set up once by create ties the shared vertex buffer to the batch's own instance
 * buffer, so create must run with a current GL context before any draw. After that a frame goes
 * clear, add, optionally sortFarToNear, then draw. Copies and their distances sit in two parallel
 * vectors, and the index of a copy must mean the same thing in both.
 */
#include "apps/web/MeshBatch.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <numeric>

#include "apps/web/MeshFactory.h"

namespace race_web {

namespace {

// 16 floats of model, 9 of normal and 4 each for top, bottom and look make 37; padding or a new
// field would break the attribute offsets.
static_assert(sizeof(MeshInstance) == 37 * sizeof(float),
              "instances are uploaded as packed floats");

/// Locations 0 to 3 are the mesh's own vertex attributes (position, normal, uv, gradient).
constexpr GLuint kFirstInstanceAttribute = 4;

/// A float attribute of `columns` vectors of `size` components at `offset`.
void floatAttribute(GLuint location, GLint size, GLsizei stride, std::size_t offset,
                    int columns = 1, std::size_t columnBytes = 0) {
    for (int c = 0; c < columns; ++c) {
        const GLuint at = location + static_cast<GLuint>(c);
        glEnableVertexAttribArray(at);
        glVertexAttribPointer(
            at, size, GL_FLOAT, GL_FALSE, stride,
            reinterpret_cast<void*>(offset + static_cast<std::size_t>(c) * columnBytes));
    }
}

// Columns lie size floats apart: 16 bytes for the mat4, 12 for the mat3. The divisor of 1 advances
// the attribute per copy instead of per vertex.
void instanceAttribute(GLuint location, GLint size, std::size_t offset, int columns = 1) {
    const auto stride = static_cast<GLsizei>(sizeof(MeshInstance));
    floatAttribute(location, size, stride, offset, columns,
                   static_cast<std::size_t>(size) * sizeof(float));
    for (int c = 0; c < columns; ++c) glVertexAttribDivisor(location + static_cast<GLuint>(c), 1);
}

}  // namespace

void MeshBatch::create(GLuint vertices, GLsizei vertexCount, bool twoSided) {
    vertexCount_ = vertexCount;
    twoSided_ = twoSided;
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &instanceBuffer_);
    glBindVertexArray(vao_);

    // glVertexAttribPointer records the buffer bound at that moment, so each buffer must be bound
    // before its own attributes are described.
    glBindBuffer(GL_ARRAY_BUFFER, vertices);
    const auto stride = static_cast<GLsizei>(sizeof(MeshVertex));
    floatAttribute(0, 3, stride, offsetof(MeshVertex, position));
    floatAttribute(1, 3, stride, offsetof(MeshVertex, normal));
    floatAttribute(2, 2, stride, offsetof(MeshVertex, uv));
    floatAttribute(3, 1, stride, offsetof(MeshVertex, gradient));

    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    GLuint at = kFirstInstanceAttribute;
    // A matrix takes one location per column: model 4 to 7, normal 8 to 10, then 11, 12 and 13.
    instanceAttribute(at, 4, offsetof(MeshInstance, model), 4);
    instanceAttribute(at + 4, 3, offsetof(MeshInstance, normal), 3);
    instanceAttribute(at + 7, 4, offsetof(MeshInstance, top));
    instanceAttribute(at + 8, 4, offsetof(MeshInstance, bottom));
    instanceAttribute(at + 9, 4, offsetof(MeshInstance, look));
    glBindVertexArray(0);
}

void MeshBatch::clear() noexcept {
    instances_.clear();
    distances_.clear();
}

void MeshBatch::add(const MeshInstance& instance, float distance) {
    instances_.push_back(instance);
    distances_.push_back(distance);
}

float MeshBatch::farthest() const noexcept {
    return distances_.empty() ? 0.0f : *std::max_element(distances_.begin(), distances_.end());
}

// Sorts indices rather than the large records: distances 2, 9, 5 give the order 1, 2, 0. Equal
// distances keep the order they were added in.
void MeshBatch::sortFarToNear() {
    order_.resize(instances_.size());
    std::iota(order_.begin(), order_.end(), std::size_t{0});
    std::stable_sort(order_.begin(), order_.end(),
                     [&](std::size_t a, std::size_t b) { return distances_[a] > distances_[b]; });
    sorted_.clear();
    for (std::size_t i : order_) sorted_.push_back(instances_[i]);
    instances_.swap(sorted_);
    // Sorting the distances the same way keeps them paired with the reordered copies.
    std::sort(distances_.begin(), distances_.end(), std::greater<>());
}

void MeshBatch::draw() {
    if (instances_.empty() || vertexCount_ == 0) return;
    glBindVertexArray(vao_);
    // The vertex array does not keep the GL_ARRAY_BUFFER binding, so the upload needs it set here.
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances_.size() * sizeof(MeshInstance)),
                 instances_.data(), GL_STREAM_DRAW);
    if (twoSided_) glDisable(GL_CULL_FACE);
    glDrawArraysInstanced(GL_TRIANGLES, 0, vertexCount_, static_cast<GLsizei>(instances_.size()));
    // Culling is switched back on without asking for its earlier state, so callers are expected to
    // run with it enabled.
    if (twoSided_) glEnable(GL_CULL_FACE);
}

}  // namespace race_web
