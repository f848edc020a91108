#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <GLES3/gl3.h>
#include <glm/glm.hpp>

#include "apps/web/EffectParticles.h"
#include "apps/web/MeshBatch.h"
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
///
/// A frame is drawn in few calls: every copy of a shape (a cube, a sphere, a
/// line segment ...) goes into that shape's batch with its transform and its
/// colours, and each batch is one instanced draw; what the whole frame shares
/// (camera, light, fog, sky) is one uniform buffer, written once a frame.
class Renderer {
public:
    /// Creates the WebGL2 context on the canvas element `selector` ("#scene").
    /// False when the browser has no WebGL2; then draw() does nothing.
    bool start(const char* selector);
    [[nodiscard]] bool ready() const noexcept { return context_ != 0; }

    /// With reduced motion, celebrations burst no confetti.
    void setReducedMotion(bool reduced) noexcept { reducedMotion_ = reduced; }

    /// A ghost runner to draw with the next pictures (nothing: none): a
    /// see-through figure at `toWorld`, running or standing. It is drawn
    /// only; nothing of the world knows it.
    struct Ghost {
        glm::mat4 toWorld{1.0f};
        bool running = false;
    };
    void setGhost(const std::optional<Ghost>& ghost) { ghost_ = ghost; }
    /// One picture of the world, sized to the canvas element.
    void draw(engine::World& world);

private:
    /// The shapes drawn, one batch each a pass: the scene's primitives first,
    /// in the order of engine::MeshPrimitive.
    enum class Shape : std::size_t { Cube, Sphere, Capsule, Cylinder, Plane, Quad, Crown, Disc, Line, Count };
    static constexpr std::size_t kShapes = static_cast<std::size_t>(Shape::Count);
    /// A shape's place in meshes_ and in a pass.
    static constexpr std::size_t slot(Shape shape) noexcept { return static_cast<std::size_t>(shape); }
    /// A shape's vertices on the GPU.
    struct GpuMesh {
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
    /// A pass of the frame (the opaque one, the blended one): a batch a shape.
    using Pass = std::array<MeshBatch, kShapes>;
    struct Effect {
        engine::Ref<engine::ParticleEffect> source;
        EffectParticles particles;
    };

    void resize();
    void createPrograms();
    void createBatches();
    void collectMeshes(engine::World& world, const std::vector<const engine::MeshRenderer*>& skins);
    std::vector<const engine::MeshRenderer*> collectFigures(engine::World& world);
    void collectLines(engine::World& world);
    void collectGhost(float time);
    void collectEffects(engine::World& world);
    void add(Shape shape, const glm::mat4& model, const Look& look);
    void writeFrameUniforms(const SkyColors& sky);
    void drawSky();
    void drawOpaque();
    void drawSeeThrough();

    [[nodiscard]] static Look lookOf(const engine::Material* material);
    [[nodiscard]] static Look runnerLook(const engine::Object& runner, engine::MeshRenderer& skin);

    int context_ = 0;
    int width_ = 0;
    int height_ = 0;
    GLuint meshProgram_ = 0;
    GLuint skyProgram_ = 0;
    GLuint emptyVao_ = 0;
    GLuint frameUniforms_ = 0;  ///< the uniform buffer of what a frame shares
    std::array<GpuMesh, kShapes> meshes_{};
    Pass opaque_;
    Pass seeThrough_;

    glm::mat4 viewProjection_{1.0f};
    glm::vec3 eye_{0.0f};
    float time_ = 0.0f;
    std::unordered_map<const engine::ParticleEffect*, Effect> effects_;
    std::uint32_t nextSeed_ = 1;
    bool reducedMotion_ = false;
    std::optional<Ghost> ghost_;
};

}  // namespace race_web
