#include "apps/web/Renderer.h"

#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "apps/web/RunnerPose.h"
#include "platform/anim/Animator.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/render/Camera.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/Material.h"
#include "platform/render/MaterialLibrary.h"
#include "platform/render/MeshRenderer.h"

namespace race_web {

namespace {

// --- shaders -------------------------------------------------------------------

// What every draw of a frame shares, in one uniform buffer (std140: only
// matrices and four-component vectors, so FrameUniforms below matches it
// field for field). Both programs read it; its members are highp in both, as
// a block shared by vertex and fragment shaders must agree.
constexpr const char* kFrameBlock = R"(
layout(std140) uniform Frame {
    highp mat4 uViewProjection;
    highp mat4 uInverseViewProjection;
    highp vec4 uEye;       // xyz
    highp vec4 uLight;     // xyz: the sun's direction
    highp vec4 uFogColor;  // rgb: the horizon's colour
    highp vec4 uFogRange;  // x: where fog starts, y: where it is full
    highp vec4 uZenith;
    highp vec4 uBelow;
};
)";

/// The frame's uniform buffer as the shaders' Frame block lays it out.
struct FrameUniforms {
    glm::mat4 viewProjection{1.0f};
    glm::mat4 inverseViewProjection{1.0f};
    glm::vec4 eye{0.0f};
    glm::vec4 light{0.0f};
    glm::vec4 fogColor{0.0f};
    glm::vec4 fogRange{0.0f};
    glm::vec4 zenith{0.0f};
    glm::vec4 below{0.0f};
};
static_assert(sizeof(FrameUniforms) == 2 * 64 + 6 * 16, "FrameUniforms must match the std140 Frame block");
constexpr GLuint kFrameBinding = 0;

// Each copy of a mesh brings its transform and colours as instance attributes
// (MeshInstance, from location 4 on); the colours are flat across a copy.
constexpr const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in float aGradient;
layout(location = 4) in mat4 iModel;
layout(location = 8) in mat3 iNormal;
layout(location = 11) in vec4 iTop;
layout(location = 12) in vec4 iBottom;
layout(location = 13) in vec4 iLook;
out vec3 vNormal;
out vec3 vWorld;
out vec2 vUv;
out float vGradient;
flat out vec4 vTop;
flat out vec4 vBottom;
flat out vec4 vLook;
void main() {
    vec4 world = iModel * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vNormal = iNormal * aNormal;
    vUv = aUv;
    vGradient = aGradient;
    vTop = iTop;
    vBottom = iBottom;
    vLook = iLook;
    gl_Position = uViewProjection * world;
}
)";

constexpr const char* kMeshFragment = R"(
in vec3 vNormal;
in vec3 vWorld;
in vec2 vUv;
in float vGradient;
flat in vec4 vTop;
flat in vec4 vBottom;
flat in vec4 vLook;  // x: unlit, y: stripes, zw: the stripes' offset
out vec4 outColor;
void main() {
    vec4 base = mix(vBottom, vTop, clamp(vGradient, 0.0, 1.0));
    if (vLook.y > 0.5) {
        float band = fract((vUv.y + vLook.w) * 6.0 + (vUv.x + vLook.z) * 0.0);
        base.rgb *= band < 0.5 ? 0.72 : 1.0;
    }
    vec3 color = base.rgb;
    if (vLook.x < 0.5) {
        vec3 n = normalize(vNormal);
        float sun = max(dot(n, -uLight.xyz), 0.0);
        float sky = 0.5 + 0.5 * n.y;
        color *= 0.62 + 0.12 * sky + 0.38 * sun;
    }
    float d = distance(vWorld, uEye.xyz);
    float fog = clamp((d - uFogRange.x) / (uFogRange.y - uFogRange.x), 0.0, 1.0);
    color = mix(color, uFogColor.rgb, fog * fog);
    outColor = vec4(color, base.a);
}
)";

// A triangle over the whole screen; the colour follows the view direction.
constexpr const char* kSkyVertex = R"(
out vec2 vNdc;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vNdc = p;
    gl_Position = vec4(p, 0.9999, 1.0);
}
)";

constexpr const char* kSkyFragment = R"(
in vec2 vNdc;
out vec4 outColor;
void main() {
    vec4 far = uInverseViewProjection * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w - uEye.xyz);
    vec3 horizon = uFogColor.rgb;
    vec3 color = dir.y >= 0.0 ? mix(horizon, uZenith.rgb, pow(clamp(dir.y, 0.0, 1.0), 0.4))
                              : mix(horizon, uBelow.rgb, clamp(-dir.y * 4.0, 0.0, 1.0));
    float sun = max(dot(dir, -uLight.xyz), 0.0);
    color += vec3(1.0, 0.9, 0.7) * (pow(sun, 400.0) * 0.9 + pow(sun, 12.0) * 0.15);
    // Soft bands of cloud above the horizon, lit in the horizon's hue so that
    // a dusk or night sky keeps its mood.
    float cloud = sin(dir.x * 9.0 + dir.z * 4.0) * sin(dir.z * 7.0 - dir.x * 3.0);
    float cloudy = smoothstep(0.35, 0.8, cloud) * smoothstep(0.02, 0.15, dir.y) * (1.0 - smoothstep(0.3, 0.6, dir.y));
    color = mix(color, mix(horizon, vec3(1.0), 0.8), cloudy * 0.55);
    outColor = vec4(color, 1.0);
}
)";

// Distances from the eye at which fog starts and is complete. The shader divides by their
// difference, so the two must not be equal.
constexpr glm::vec2 kFogRange{70.0f, 320.0f};
constexpr glm::vec4 kSkinColor{1.0f, 0.82f, 0.66f, 1.0f};
constexpr glm::vec4 kDarkColor{0.16f, 0.16f, 0.2f, 1.0f};
constexpr float kMaxPixelRatio = 2.0f;

/// Suit colours of the other runners, so that each stands out: (top, bottom).
constexpr std::array<std::pair<glm::vec4, glm::vec4>, 8> kRunnerColors{{
    {{1.0f, 0.55f, 0.75f, 1}, {0.82f, 0.25f, 0.5f, 1}},   // pink
    {{1.0f, 0.68f, 0.3f, 1}, {0.9f, 0.42f, 0.1f, 1}},     // orange
    {{0.5f, 0.9f, 0.45f, 1}, {0.2f, 0.62f, 0.25f, 1}},    // green
    {{0.75f, 0.55f, 1.0f, 1}, {0.48f, 0.28f, 0.85f, 1}},  // purple
    {{1.0f, 0.92f, 0.35f, 1}, {0.88f, 0.7f, 0.1f, 1}},    // yellow
    {{0.4f, 0.92f, 0.9f, 1}, {0.1f, 0.62f, 0.65f, 1}},    // teal
    {{1.0f, 0.4f, 0.38f, 1}, {0.78f, 0.15f, 0.15f, 1}},   // red
    {{0.82f, 0.66f, 0.5f, 1}, {0.55f, 0.4f, 0.28f, 1}},   // tan
}};

/// A shader of `body`, after the version, the fragment shaders' default
/// precision and the Frame block.
GLuint compile(GLenum kind, const char* body) {
    const std::string source = std::string("#version 300 es\n") +
                               (kind == GL_FRAGMENT_SHADER ? "precision mediump float;\n" : "") + kFrameBlock + body;
    const char* text = source.c_str();
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        engine::Log::error(std::string("renderer: shader does not compile: ") + log);
    }
    return shader;
}

GLuint link(const char* vertex, const char* fragment) {
    const GLuint program = glCreateProgram();
    const GLuint v = compile(GL_VERTEX_SHADER, vertex);
    const GLuint f = compile(GL_FRAGMENT_SHADER, fragment);
    glAttachShader(program, v);
    glAttachShader(program, f);
    glLinkProgram(program);
    // Both are still attached to the program, so GL only marks them now and frees them together
    // with it.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        engine::Log::error(std::string("renderer: program does not link: ") + log);
    }
    return program;
}

/// The runner an object belongs to: the child of the participants root above it.
const engine::Object* runnerOf(const engine::Object& object) {
    // The object itself may be the answer; from deeper down the loop climbs until the parent is
    // the root. Without such an ancestor the result is null, and collectFigures falls back to the
    // plain material look.
    for (const engine::Object* o = &object; o != nullptr; o = o->parent())
        if (o->parent() != nullptr && o->parent()->name() == "partcipants") return o;
    return nullptr;
}

}  // namespace

bool Renderer::start(const char* selector) {
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    attributes.alpha = false;
    attributes.antialias = true;
    attributes.depth = true;
    attributes.powerPreference = EM_WEBGL_POWER_PREFERENCE_DEFAULT;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context(selector, &attributes);
    if (context <= 0) return false;
    emscripten_webgl_make_context_current(context);
    context_ = static_cast<int>(context);

    createPrograms();
    createBatches();

    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // The scene is left-handed: a face that turns counter-clockwise about its
    // outward normal by the right-hand rule reaches the screen clockwise.
    glFrontFace(GL_CW);
    return true;
}

void Renderer::createPrograms() {
    meshProgram_ = link(kMeshVertex, kMeshFragment);
    skyProgram_ = link(kSkyVertex, kSkyFragment);
    for (GLuint program : {meshProgram_, skyProgram_})
        glUniformBlockBinding(program, glGetUniformBlockIndex(program, "Frame"), kFrameBinding);
    glGenBuffers(1, &frameUniforms_);
    glBindBuffer(GL_UNIFORM_BUFFER, frameUniforms_);
    glBufferData(GL_UNIFORM_BUFFER, sizeof(FrameUniforms), nullptr, GL_DYNAMIC_DRAW);
    glBindBufferBase(GL_UNIFORM_BUFFER, kFrameBinding, frameUniforms_);
    glGenVertexArrays(1, &emptyVao_);
}

// Every shape gets its vertices once and a batch in each pass. A line
// segment is a quad stretched between its ends (see collectLines).
void Renderer::createBatches() {
    auto upload = [](const MeshData& data) {
        GpuMesh mesh;
        glGenBuffers(1, &mesh.buffer);
        glBindBuffer(GL_ARRAY_BUFFER, mesh.buffer);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                     data.vertices.data(), GL_STATIC_DRAW);
        mesh.count = static_cast<GLsizei>(data.vertices.size());
        return mesh;
    };
    for (std::size_t kind = 0; kind <= slot(Shape::Quad); ++kind)
        meshes_[kind] = upload(MeshFactory::build(static_cast<engine::MeshPrimitive>(kind)));
    meshes_[slot(Shape::Crown)] = upload(MeshFactory::build(ExtraMesh::Crown));
    meshes_[slot(Shape::Disc)] = upload(MeshFactory::build(ExtraMesh::Disc));
    meshes_[slot(Shape::Line)] = meshes_[slot(Shape::Quad)];
    for (std::size_t shape = 0; shape < kShapes; ++shape) {
        // Lines and shadows are flat strips seen from either side.
        const bool twoSided = shape == slot(Shape::Line) || shape == slot(Shape::Disc);
        for (Pass* pass : {&opaque_, &seeThrough_}) (*pass)[shape].create(meshes_[shape].buffer, meshes_[shape].count, twoSided);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void Renderer::resize() {
    double cssWidth = 0.0, cssHeight = 0.0;
    emscripten_get_element_css_size("#scene", &cssWidth, &cssHeight);
    // The cap limits the pixels to shade on dense screens: at a ratio of 3, a canvas of 400 x 300
    // CSS pixels is drawn at 800 x 600, not 1200 x 900.
    const double ratio = std::min(static_cast<double>(kMaxPixelRatio), emscripten_get_device_pixel_ratio());
    const int width = std::max(1, static_cast<int>(cssWidth * ratio));
    const int height = std::max(1, static_cast<int>(cssHeight * ratio));
    // Setting a canvas's size clears it and reallocates its buffers even when the value is the
    // same, so this happens on a change only.
    if (width != width_ || height != height_) {
        width_ = width;
        height_ = height;
        emscripten_set_canvas_element_size("#scene", width, height);
    }
    glViewport(0, 0, width_, height_);
}

Renderer::Look Renderer::lookOf(const engine::Material* material) {
    Look look;
    if (material == nullptr) return look;
    look.tint = material->color();
    // A missing gradient colour counts as white, so a plain material shows just its tint.
    look.top = material->hasColor("_TopColor") ? material->getColor("_TopColor") : glm::vec4(1.0f);
    look.bottom = material->hasColor("_BottomColor") ? material->getColor("_BottomColor") : glm::vec4(1.0f);
    // The texture's picture is not used: a non-empty name turns on the shader's stripes, which the
    // texture offset then moves.
    look.stripes = !material->texture().empty();
    look.offset = material->textureOffset();
    look.unlit = material->shader() == "Unlit";
    return look;
}

// Every runner but the player wears a colour of its own, unless the game
// gave its body a material instance (then that is what it shows).
Renderer::Look Renderer::runnerLook(const engine::Object& runner, engine::MeshRenderer& renderer) {
    Look look = lookOf(renderer.drawnMaterial());
    const int index = runner.siblingIndex();
    if (renderer.hasInstance() || runner.compareTag("Player") || index <= 0) return look;
    // Sibling 1 gets entry 0 (pink), sibling 8 entry 7 (tan), and sibling 9 starts again at pink.
    // Index 0 has returned above, so index - 1 cannot be negative when it is cast to unsigned.
    const auto& colors = kRunnerColors[static_cast<std::size_t>(index - 1) % kRunnerColors.size()];
    look.top = colors.first;
    look.bottom = colors.second;
    // White, so that the material's own colour does not alter the suit; stripes, offset and unlit
    // stay as the material has them.
    look.tint = glm::vec4(1.0f);
    return look;
}

void Renderer::add(Shape shape, const glm::mat4& model, const Look& look) {
    MeshInstance instance;
    instance.model = model;
    instance.normal = glm::inverseTranspose(glm::mat3(model));
    // The tint multiplies the whole gradient, so it can be applied to both ends.
    instance.top = look.top * look.tint;
    instance.bottom = look.bottom * look.tint;
    instance.look = {look.unlit ? 1.0f : 0.0f, look.stripes ? 1.0f : 0.0f, look.offset.x, look.offset.y};
    const bool seeThrough = instance.top.w < 0.99f || instance.bottom.w < 0.99f;
    (seeThrough ? seeThrough_ : opaque_)[slot(shape)].add(instance, glm::distance(glm::vec3(model[3]), eye_));
}

std::vector<const engine::MeshRenderer*> Renderer::collectFigures(engine::World& world) {
    std::vector<const engine::MeshRenderer*> skins;
    for (engine::Animator* animator : world.findComponents<engine::Animator>()) {
        engine::Object& model = animator->object();
        auto* skin = model.getComponentInChildren<engine::MeshRenderer>();
        if (skin == nullptr || !skin->enabled()) continue;
        skins.push_back(skin);
        const engine::Object* runner = runnerOf(model);
        const Look suit = runner != nullptr ? runnerLook(*runner, *skin) : lookOf(skin->drawnMaterial());
        Look skinTone;
        skinTone.top = skinTone.bottom = kSkinColor;
        Look dark;
        dark.top = dark.bottom = kDarkColor;

        const glm::mat4 toWorld = model.localToWorld();
        for (const FigurePart& part : buildFigure(poseFor(animator->currentClip(), animator->clipTime()))) {
            const Shape shape = part.shape == FigureShape::Box ? Shape::Cube : Shape::Sphere;
            const Look& look = part.paint == FigurePaint::Suit ? suit : part.paint == FigurePaint::Skin ? skinTone : dark;
            add(shape, toWorld * part.transform, look);
        }
        // A soft round shadow at the feet keeps runners readable on the track.
        Look shadow;
        shadow.top = shadow.bottom = glm::vec4(0.0f, 0.0f, 0.0f, 0.28f);
        shadow.unlit = true;
        const glm::vec3 feet = model.position() + glm::vec3(0.0f, 0.04f, 0.0f);
        add(Shape::Disc, glm::scale(glm::translate(glm::mat4(1.0f), feet), glm::vec3(0.6f, 1.0f, 0.6f)), shadow);
    }
    return skins;
}

// One pale, see-through colour for the whole figure, without a shadow: it
// reads as a replay of a run, never as one more rival in a suit.
void Renderer::collectGhost(float time) {
    if (!ghost_) return;
    Look look;
    look.top = glm::vec4(0.86f, 0.95f, 1.0f, 0.38f);
    look.bottom = glm::vec4(0.55f, 0.78f, 1.0f, 0.3f);
    for (const FigurePart& part : buildFigure(poseFor(ghost_->running ? "run" : "idle", time)))
        add(part.shape == FigureShape::Box ? Shape::Cube : Shape::Sphere, ghost_->toWorld * part.transform, look);
}

void Renderer::collectMeshes(engine::World& world, const std::vector<const engine::MeshRenderer*>& skins) {
    for (engine::MeshRenderer* renderer : world.findComponents<engine::MeshRenderer>()) {
        if (!renderer->enabled() || std::find(skins.begin(), skins.end(), renderer) != skins.end()) continue;
        const engine::Object& object = renderer->object();
        const Look look = lookOf(renderer->drawnMaterial());
        if (object.name() == "crown") {
            // The leader's crown turns slowly so that it catches the eye.
            add(Shape::Crown, glm::rotate(object.localToWorld(), time_ * 1.5f, glm::vec3(0, 1, 0)), look);
            continue;
        }
        add(static_cast<Shape>(renderer->mesh), object.localToWorld(), look);
    }
}

// A segment is the unit quad stretched across it: its x runs along the
// strip's width, turned to face the camera, its y from one end to the other.
void Renderer::collectLines(engine::World& world) {
    for (engine::LineRenderer* line : world.findComponents<engine::LineRenderer>()) {
        if (!line->enabled()) continue;
        Look look;
        look.top = look.bottom = line->color;
        look.unlit = true;
        const std::vector<glm::vec3> points = line->worldPoints();
        for (std::size_t i = 0; i + 1 < points.size(); ++i) {
            const glm::vec3 a = points[i], b = points[i + 1];
            glm::vec3 side = glm::cross(b - a, eye_ - a);
            if (glm::length(side) < 1e-6f) continue;
            side = glm::normalize(side) * std::max(line->width, 0.02f);
            const glm::mat4 model(glm::vec4(side, 0.0f), glm::vec4(b - a, 0.0f),
                                  glm::vec4(glm::normalize(glm::cross(side, b - a)), 0.0f),
                                  glm::vec4((a + b) * 0.5f, 1.0f));
            add(Shape::Line, model, look);
        }
    }
}

void Renderer::collectEffects(engine::World& world) {
    const float dt = world.time().deltaTime;
    for (engine::ParticleEffect* effect : world.findComponents<engine::ParticleEffect>()) {
        auto found = effects_.find(effect);
        if (found == effects_.end() || found->second.source.get() != effect) {
            // A runner's effect is its dust; any other is a celebration.
            const engine::Object* parent = effect->object().parent();
            const bool dust = parent != nullptr && parent->getComponentInChildren<engine::Animator>(true) != nullptr;
            effects_.erase(effect);
            found = effects_.emplace(effect, Effect{engine::Ref<engine::ParticleEffect>(effect),
                                                    EffectParticles(dust ? ParticleStyle::Dust : ParticleStyle::Confetti,
                                                                    nextSeed_++)})
                        .first;
        }
    }
    for (auto it = effects_.begin(); it != effects_.end();) {
        Effect& entry = it->second;
        engine::ParticleEffect* effect = entry.source.get();
        const bool emitting = effect != nullptr && effect->isPlaying() &&
                              !(reducedMotion_ && entry.particles.style() == ParticleStyle::Confetti);
        const glm::vec3 origin = effect != nullptr ? effect->object().position() : glm::vec3(0.0f);
        entry.particles.update(dt, emitting, origin, effect ? effect->emissionRate : 0.0f,
                               effect ? effect->startSize : 1.0f, effect ? effect->startColor : glm::vec4(1.0f));
        if (effect == nullptr && entry.particles.particles().empty()) {
            it = effects_.erase(it);
            continue;
        }
        const bool dust = entry.particles.style() == ParticleStyle::Dust;
        for (const Particle& p : entry.particles.particles()) {
            Look look;
            look.top = look.bottom = entry.particles.shownColor(p);
            look.unlit = dust;
            const float size = entry.particles.shownSize(p);
            glm::mat4 model = glm::translate(glm::mat4(1.0f), p.position);
            if (dust) {
                model = glm::scale(model, glm::vec3(size));
                add(Shape::Sphere, model, look);
            } else {
                model = glm::rotate(model, glm::radians(p.spin), glm::normalize(glm::vec3(1.0f, 0.6f, 0.3f)));
                model = glm::scale(model, glm::vec3(size, size * 0.15f, size * 0.7f));
                add(Shape::Cube, model, look);
            }
        }
        ++it;
    }
}

void Renderer::writeFrameUniforms(const SkyColors& sky) {
    FrameUniforms frame;
    frame.viewProjection = viewProjection_;
    frame.inverseViewProjection = glm::inverse(viewProjection_);
    frame.eye = glm::vec4(eye_, 1.0f);
    frame.light = glm::vec4(glm::normalize(glm::vec3(-0.35f, -1.0f, 0.45f)), 0.0f);
    frame.fogColor = glm::vec4(sky.horizon, 1.0f);
    frame.fogRange = glm::vec4(kFogRange, 0.0f, 0.0f);
    frame.zenith = glm::vec4(sky.zenith, 1.0f);
    frame.below = glm::vec4(sky.below(), 1.0f);
    glBindBuffer(GL_UNIFORM_BUFFER, frameUniforms_);
    glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof frame, &frame);
}

// The sky lies at the far end of the depth range: drawn first, it passes the
// cleared depth and leaves it as it was for the scene.
void Renderer::drawSky() {
    glDepthMask(GL_FALSE);
    glUseProgram(skyProgram_);
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDepthMask(GL_TRUE);
}

void Renderer::drawOpaque() {
    for (MeshBatch& batch : opaque_) batch.draw();
}

// Blended copies are drawn from the farthest batch to the nearest, each batch
// far to near within; the shadows go first, as they lie on the ground under
// everything else that blends.
void Renderer::drawSeeThrough() {
    std::array<MeshBatch*, kShapes> order{};
    std::size_t count = 0;
    for (MeshBatch& batch : seeThrough_)
        if (!batch.empty()) order[count++] = &batch;
    MeshBatch* shadows = &seeThrough_[slot(Shape::Disc)];
    std::stable_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(count), [&](MeshBatch* a, MeshBatch* b) {
        if ((a == shadows) != (b == shadows)) return a == shadows;
        return a->farthest() > b->farthest();
    });
    if (count == 0) return;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    for (std::size_t i = 0; i < count; ++i) {
        order[i]->sortFarToNear();
        order[i]->draw();
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

void Renderer::draw(engine::World& world) {
    if (!ready()) return;
    emscripten_webgl_make_context_current(context_);
    resize();
    time_ = static_cast<float>(world.time().time);
    const float aspect = static_cast<float>(width_) / static_cast<float>(std::max(1, height_));
    if (engine::Camera* camera = engine::Camera::main(world)) {
        viewProjection_ = camera->projectionMatrix(aspect) * camera->viewMatrix();
        eye_ = camera->object().position();
    } else {
        eye_ = glm::vec3(0.0f, 10.0f, -20.0f);
        viewProjection_ = glm::perspectiveLH_NO(glm::radians(60.0f), aspect, 0.3f, 1000.0f) *
                          glm::lookAtLH(eye_, glm::vec3(0.0f), glm::vec3(0, 1, 0));
    }

    for (Pass* pass : {&opaque_, &seeThrough_})
        for (MeshBatch& batch : *pass) batch.clear();
    const auto skins = collectFigures(world);
    collectGhost(time_);
    collectMeshes(world, skins);
    collectEffects(world);
    collectLines(world);

    // Read every frame: a theme applied while the level runs shows at once.
    const SkyColors sky = skyColorsOf(world.service<engine::MaterialLibrary>());
    writeFrameUniforms(sky);
    glClearColor(sky.horizon.x, sky.horizon.y, sky.horizon.z, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawSky();
    glUseProgram(meshProgram_);
    drawOpaque();
    drawSeeThrough();
    glBindVertexArray(0);
}

}  // namespace race_web
