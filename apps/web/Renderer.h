#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <GLES3/gl3.h>
#include <glm/glm.hpp>

#include "apps/web/EffectParticles.h"
#include "apps/web/MeshFactory.h"
#include "apps/web/SkyColors.h"
#include "platform/core/Ref.h"
#include "platform/render/ParticleEffect.h"

namespace engine {
class Material;
class MeshRenderer;
class Object;
class World;
}  // namespace engine

namespace race_web {

/// Draws the world with WebGL2 from the active camera: a sky in the colours
/// of the "Sky" material (see SkyColors), primitive
/// meshes with flat shading and their materials' top/bottom gradient (a
/// material with a texture shows moving stripes at its texture offset),
/// runners as posed figures from their animation controller's clip, the
/// crown, blob shadows, lines and particle effects. Reads the world only:
/// nothing it does changes the game.
class Renderer {
public:
    /// Creates the WebGL2 context on the canvas element `selector` ("#scene").
    /// False when the browser has no WebGL2; then draw() does nothing.
    bool start(const char* selector);
    [[nodiscard]] bool ready() const noexcept { return context_ != 0; }

    /// With reduced motion, celebrations burst no confetti.
    void setReducedMotion(bool reduced) noexcept { reducedMotion_ = reduced; }

    /// One picture of the world, sized to the canvas element.
    void draw(engine::World& world);

private:
    struct GpuMesh {
        GLuint vao = 0;
        GLuint buffer = 0;
        GLsizei count = 0;
    };
    /// A material's look, ready for the shader.
    struct Look {
        glm::vec4 top{1.0f};
        glm::vec4 bottom{1.0f};
        glm::vec4 tint{1.0f};
        bool stripes = false;
        glm::vec2 offset{0.0f};
        bool unlit = false;
    };
    struct DrawItem {
        const GpuMesh* mesh = nullptr;
        glm::mat4 model{1.0f};
        Look look;
        float distance = 0.0f;  ///< from the camera, for sorting see-through items
        GLint first = 0;        ///< a range of the mesh's vertices (lines share one buffer)
        GLsizei count = -1;     ///< -1: the whole mesh
    };
    struct Effect {
        engine::Ref<engine::ParticleEffect> source;
        EffectParticles particles;
    };

    void resize();
    void upload(GpuMesh& mesh, const MeshData& data, GLenum usage);
    void collectMeshes(engine::World& world, const std::vector<const engine::MeshRenderer*>& skins);
    std::vector<const engine::MeshRenderer*> collectFigures(engine::World& world);
    void collectLines(engine::World& world);
    void collectEffects(engine::World& world);
    void add(const GpuMesh& mesh, const glm::mat4& model, const Look& look);
    void drawSky(const SkyColors& sky);
    void drawItems(std::vector<DrawItem>& items, bool seeThrough);

    [[nodiscard]] static Look lookOf(const engine::Material* material);
    [[nodiscard]] static Look runnerLook(const engine::Object& runner, engine::MeshRenderer& skin);

    int context_ = 0;
    int width_ = 0;
    int height_ = 0;
    GLuint meshProgram_ = 0;
    GLuint skyProgram_ = 0;
    GLuint emptyVao_ = 0;
    std::array<GpuMesh, 6> primitives_{};
    GpuMesh crown_;
    GpuMesh disc_;
    GpuMesh lines_;
    MeshData lineData_;

    glm::mat4 viewProjection_{1.0f};
    glm::vec3 eye_{0.0f};
    float time_ = 0.0f;
    std::vector<DrawItem> opaque_;
    std::vector<DrawItem> seeThrough_;
    std::unordered_map<const engine::ParticleEffect*, Effect> effects_;
    std::uint32_t nextSeed_ = 1;
    bool reducedMotion_ = false;
};

}  // namespace race_web
