#pragma once

#include <cmath>
#include <cstring>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

// Four floats in one register (GCC/Clang vector extension) for hot vector arithmetic
// (world poses, the physics step, ray tests); for 3-vectors x, y, z are used and w stays zero.
namespace engine::lanes {

using Lanes = float __attribute__((vector_size(16)));

[[nodiscard]] inline Lanes load(const glm::vec4& v) noexcept {
    Lanes l;
    std::memcpy(&l, &v, sizeof l);
    return l;
}

inline void store(glm::vec4& v, Lanes l) noexcept {
    std::memcpy(&v, &l, sizeof l);
}

[[nodiscard]] inline Lanes of(const glm::vec3& v) noexcept {
    return Lanes{v.x, v.y, v.z, 0.0f};
}

[[nodiscard]] inline glm::vec3 vec3(Lanes l) noexcept {
    return {l[0], l[1], l[2]};
}

[[nodiscard]] inline float dot3(Lanes a, Lanes b) noexcept {
    const Lanes p = a * b;
    return p[0] + p[1] + p[2];
}

/// glm::cross: (a.y b.z - b.y a.z, a.z b.x - b.z a.x, a.x b.y - b.x a.y).
[[nodiscard]] inline Lanes cross(Lanes a, Lanes b) noexcept {
    const Lanes aYzx = __builtin_shufflevector(a, a, 1, 2, 0, 3);
    const Lanes aZxy = __builtin_shufflevector(a, a, 2, 0, 1, 3);
    const Lanes bYzx = __builtin_shufflevector(b, b, 1, 2, 0, 3);
    const Lanes bZxy = __builtin_shufflevector(b, b, 2, 0, 1, 3);
    return aYzx * bZxy - bYzx * aZxy;
}

/// q * v: v + ((uv * w) + uuv) * 2 with uv = q.xyz x v, uuv = q.xyz x uv.
[[nodiscard]] inline glm::vec3 rotate(const glm::quat& q, const glm::vec3& v) noexcept {
    const Lanes axis{q.x, q.y, q.z, 0.0f};
    const Lanes vl = of(v);
    const Lanes uv = cross(axis, vl);
    const Lanes uuv = cross(axis, uv);
    return vec3(vl + ((uv * q.w) + uuv) * 2.0f);
}

/// Lane-wise square root.
[[nodiscard]] inline Lanes squareRoot(Lanes v) noexcept {
#if defined(__SSE__)
    return __builtin_ia32_sqrtps(v);
#elif defined(__wasm_simd128__)
    return __builtin_wasm_sqrt_f32x4(v);
#else
    return Lanes{std::sqrt(v[0]), std::sqrt(v[1]), std::sqrt(v[2]), std::sqrt(v[3])};
#endif
}

/// True when q has no rotation part (x, y, z zero, w one; the zeros of either sign, so its
/// conjugate qualifies too): rotate(q, v) is v, and a caller may skip it.
[[nodiscard]] inline bool turnsNothing(const glm::quat& q) noexcept {
    return q.x == 0.0f && q.y == 0.0f && q.z == 0.0f && q.w == 1.0f;
}

}  // namespace engine::lanes
