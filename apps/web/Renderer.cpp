/*
 * Draws the game world with WebGL 2. start makes the context, the shader programs and the meshes;
 * after that each call of draw renders one frame. It fixes the camera first, then the collect
 * methods turn figures, meshes, particles and lines into DrawItems, which add sorts into an opaque
 * and a see-through list. drawSky and two calls of drawItems then issue the GL draws. The steps
 * share members such as eye_, viewProjection_ and the two lists, so their order in draw matters.
 */
#include "apps/web/Renderer.h"

#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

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

constexpr const char* kMeshVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in float aGradient;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform mat4 uViewProjection;
out vec3 vNormal;
out vec3 vWorld;
out vec2 vUv;
out float vGradient;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vNormal = uNormalMatrix * aNormal;
    vUv = aUv;
    vGradient = aGradient;
    gl_Position = uViewProjection * world;
}
)";

// The colour runs from uBottom to uTop by the gradient, times the tint. Lighting adds up a base of
// 0.62, at most 0.12 from the sky and at most 0.38 from the sun: a face looking straight up gets
// about 0.62 + 0.12 + 0.33 = 1.07, one looking straight down 0.62. Fog covers unlit surfaces too
// and is squared so that it sets in gently: at a distance of 195, halfway from 70 to 320, it takes
// 0.25 of the colour. It leaves alpha alone.
constexpr const char* kMeshFragment = R"(#version 300 es
precision mediump float;
in vec3 vNormal;
in vec3 vWorld;
in vec2 vUv;
in float vGradient;
uniform vec4 uTop;
uniform vec4 uBottom;
uniform vec4 uTint;
uniform int uUnlit;
uniform int uStripes;
uniform vec2 uOffset;
uniform vec3 uEye;
uniform vec3 uLight;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
out vec4 outColor;
void main() {
    vec4 base = mix(uBottom, uTop, clamp(vGradient, 0.0, 1.0)) * uTint;
    if (uStripes == 1) {
        float band = fract((vUv.y + uOffset.y) * 6.0 + (vUv.x + uOffset.x) * 0.0);
        base.rgb *= band < 0.5 ? 0.72 : 1.0;
    }
    vec3 color = base.rgb;
    if (uUnlit == 0) {
        vec3 n = normalize(vNormal);
        float sun = max(dot(n, -uLight), 0.0);
        float sky = 0.5 + 0.5 * n.y;
        color *= 0.62 + 0.12 * sky + 0.38 * sun;
    }
    float d = distance(vWorld, uEye);
    float fog = clamp((d - uFogRange.x) / (uFogRange.y - uFogRange.x), 0.0, 1.0);
    color = mix(color, uFogColor, fog * fog);
    outColor = vec4(color, base.a);
}
)";

// A triangle over the whole screen; the colour follows the view direction.
constexpr const char* kSkyVertex = R"(#version 300 es
out vec2 vNdc;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vNdc = p;
    gl_Position = vec4(p, 0.9999, 1.0);
}
)";

constexpr const char* kSkyFragment = R"(#version 300 es
precision mediump float;
in vec2 vNdc;
uniform mat4 uInverseViewProjection;
uniform vec3 uEye;
uniform vec3 uLight;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uBelow;
out vec4 outColor;
void main() {
    vec4 far = uInverseViewProjection * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w - uEye);
    vec3 color = dir.y >= 0.0 ? mix(uHorizon, uZenith, pow(clamp(dir.y, 0.0, 1.0), 0.4))
                              : mix(uHorizon, uBelow, clamp(-dir.y * 4.0, 0.0, 1.0));
    float sun = max(dot(dir, -uLight), 0.0);
    color += vec3(1.0, 0.9, 0.7) * (pow(sun, 400.0) * 0.9 + pow(sun, 12.0) * 0.15);
    // Soft bands of cloud above the horizon, lit in the horizon's hue so that
    // a dusk or night sky keeps its mood.
    float cloud = sin(dir.x * 9.0 + dir.z * 4.0) * sin(dir.z * 7.0 - dir.x * 3.0);
    float cloudy = smoothstep(0.35, 0.8, cloud) * smoothstep(0.02, 0.15, dir.y) * (1.0 - smoothstep(0.3, 0.6, dir.y));
    color = mix(color, mix(uHorizon, vec3(1.0), 0.8), cloudy * 0.55);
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

// The shader name is returned whether or not it compiled; a failure goes to the log, and link then
// checks the program as a whole.
GLuint compile(GLenum kind, const char* source) {
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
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

// An unknown or unused name gives -1, a location that the glUniform calls ignore without an error.
GLint at(GLuint program, const char* name) { return glGetUniformLocation(program, name); }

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
    // Blending can leave alpha below 1 in the framebuffer; if the canvas had an alpha channel, the
    // page behind it would show through there.
    attributes.alpha = false;
    attributes.antialias = true;
    attributes.depth = true;
    attributes.powerPreference = EM_WEBGL_POWER_PREFERENCE_DEFAULT;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context(selector, &attributes);
    // Failure comes back as zero or a negative code, and no GL call may be made without a context.
    if (context <= 0) return false;
    emscripten_webgl_make_context_current(context);
    context_ = static_cast<int>(context);

    meshProgram_ = link(kMeshVertex, kMeshFragment);
    skyProgram_ = link(kSkyVertex, kSkyFragment);
    // The sky's vertex shader works out its corners from gl_VertexID, so its vertex array has no
    // attributes enabled.
    glGenVertexArrays(1, &emptyVao_);
    const std::array<engine::MeshPrimitive, 6> kinds{engine::MeshPrimitive::Cube,    engine::MeshPrimitive::Sphere,
                                                     engine::MeshPrimitive::Capsule, engine::MeshPrimitive::Cylinder,
                                                     engine::MeshPrimitive::Plane,   engine::MeshPrimitive::Quad};
    // The slot is the enum's own value, which is also how the collect methods look a mesh up. A
    // new primitive has to join this list to have anything to draw.
    for (engine::MeshPrimitive kind : kinds)
        upload(primitives_[static_cast<std::size_t>(kind)], MeshFactory::build(kind), GL_STATIC_DRAW);
    upload(crown_, MeshFactory::build(ExtraMesh::Crown), GL_STATIC_DRAW);
    upload(disc_, MeshFactory::build(ExtraMesh::Disc), GL_STATIC_DRAW);
    upload(lines_, MeshData{}, GL_DYNAMIC_DRAW);

    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // The scene is left-handed: a face that turns counter-clockwise about its
    // outward normal by the right-hand rule reaches the screen clockwise.
    glFrontFace(GL_CW);
    return true;
}

void Renderer::upload(GpuMesh& mesh, const MeshData& data, GLenum usage) {
    // A vao of 0 means the mesh is new. The vertex array then records the attribute layout once,
    // with locations 0 to 3 matching the layout qualifiers in kMeshVertex. It remembers the
    // buffer, not its contents, so later calls only replace the data, as the lines need each
    // frame.
    if (mesh.vao == 0) {
        glGenVertexArrays(1, &mesh.vao);
        glGenBuffers(1, &mesh.buffer);
        glBindVertexArray(mesh.vao);
        glBindBuffer(GL_ARRAY_BUFFER, mesh.buffer);
        const auto stride = static_cast<GLsizei>(sizeof(MeshVertex));
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, gradient)));
    } else {
        glBindVertexArray(mesh.vao);
        glBindBuffer(GL_ARRAY_BUFFER, mesh.buffer);
    }
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                 data.vertices.empty() ? nullptr : data.vertices.data(), usage);
    mesh.count = static_cast<GLsizei>(data.vertices.size());
    glBindVertexArray(0);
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

void Renderer::add(const GpuMesh& mesh, const glm::mat4& model, const Look& look) {
    // The distance runs from the eye to the model's origin, so eye_ must be set before anything is
    // collected. The item keeps a pointer to the mesh, which has to stay in place until the lists
    // are drawn.
    DrawItem item{&mesh, model, look, glm::distance(glm::vec3(model[3]), eye_)};
    // One end of the gradient below 0.99 is enough: the runners' shadow, with alpha 0.28, goes to
    // the list that is sorted and blended.
    const bool seeThrough = look.top.w * look.tint.w < 0.99f || look.bottom.w * look.tint.w < 0.99f;
    (seeThrough ? seeThrough_ : opaque_).push_back(item);
}

std::vector<const engine::MeshRenderer*> Renderer::collectFigures(engine::World& world) {
    // Each animated model is drawn as a figure of boxes and spheres in place of its skin mesh. The
    // skins handled here are returned so that collectMeshes leaves them out; otherwise the body
    // would be drawn a second time.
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
        // The clip and its time give the pose, and the pose gives the parts. Their transforms are
        // relative to the model, so toWorld goes on the left.
        for (const FigurePart& part : buildFigure(poseFor(animator->currentClip(), animator->clipTime()))) {
            const GpuMesh& mesh = part.shape == FigureShape::Box
                                      ? primitives_[static_cast<std::size_t>(engine::MeshPrimitive::Cube)]
                                      : primitives_[static_cast<std::size_t>(engine::MeshPrimitive::Sphere)];
            const Look& look = part.paint == FigurePaint::Suit ? suit : part.paint == FigurePaint::Skin ? skinTone : dark;
            add(mesh, toWorld * part.transform, look);
        }
        // A soft round shadow at the feet keeps runners readable on the track.
        Look shadow;
        shadow.top = shadow.bottom = glm::vec4(0.0f, 0.0f, 0.0f, 0.28f);
        shadow.unlit = true;
        // Lifted by 0.04 so that it does not flicker against ground at the same height. Only the
        // position comes from the model, so the disc stays level however the runner turns.
        const glm::vec3 feet = model.position() + glm::vec3(0.0f, 0.04f, 0.0f);
        add(disc_, glm::scale(glm::translate(glm::mat4(1.0f), feet), glm::vec3(0.6f, 1.0f, 0.6f)), shadow);
    }
    return skins;
}

void Renderer::collectMeshes(engine::World& world, const std::vector<const engine::MeshRenderer*>& skins) {
    for (engine::MeshRenderer* renderer : world.findComponents<engine::MeshRenderer>()) {
        if (!renderer->enabled() || std::find(skins.begin(), skins.end(), renderer) != skins.end()) continue;
        const engine::Object& object = renderer->object();
        const Look look = lookOf(renderer->drawnMaterial());
        // The object's name decides here; the mesh set on its renderer is not looked at.
        if (object.name() == "crown") {
            // The leader's crown turns slowly so that it catches the eye.
            add(crown_, glm::rotate(object.localToWorld(), time_ * 1.5f, glm::vec3(0, 1, 0)), look);
            continue;
        }
        add(primitives_[static_cast<std::size_t>(renderer->mesh)], object.localToWorld(), look);
    }
}

void Renderer::collectLines(engine::World& world) {
    lineData_.vertices.clear();
    for (engine::LineRenderer* line : world.findComponents<engine::LineRenderer>()) {
        if (!line->enabled()) continue;
        // The lines share one vertex list, and first marks where this one begins. If the first
        // line has three points and both segments count, it adds 12 vertices, and the next line
        // starts at 12.
        const std::size_t first = lineData_.vertices.size();
        const std::vector<glm::vec3> points = line->worldPoints();
        for (std::size_t i = 0; i + 1 < points.size(); ++i) {
            const glm::vec3 a = points[i], b = points[i + 1];
            // A strip across the segment, turned to face the camera.
            glm::vec3 side = glm::cross(b - a, eye_ - a);
            // A segment without length, or one pointing straight at the eye, has no sideways
            // direction to normalise.
            if (glm::length(side) < 1e-6f) continue;
            side = glm::normalize(side) * (std::max(line->width, 0.02f) * 0.5f);
            for (const glm::vec3& c : {a - side, b - side, b + side, a - side, b + side, a + side})
                lineData_.vertices.push_back({c, {0, 1, 0}, {0, 0}, 1.0f});
        }
        if (lineData_.vertices.size() == first) continue;
        Look look;
        look.top = look.bottom = line->color;
        look.unlit = true;
        add(lines_, glm::mat4(1.0f), look);
        // add has just pushed the item onto one of the two lists, and this test has to pick the
        // same one to fill in its range. Its 0.99 must therefore match the limit in add.
        DrawItem& item = look.top.w < 0.99f ? seeThrough_.back() : opaque_.back();
        item.first = static_cast<GLint>(first);
        item.count = static_cast<GLsizei>(lineData_.vertices.size() - first);
    }
}

void Renderer::collectEffects(engine::World& world) {
    const float dt = world.time().deltaTime;
    for (engine::ParticleEffect* effect : world.findComponents<engine::ParticleEffect>()) {
        auto found = effects_.find(effect);
        // The key is an address, which a new effect can take over once an old one is gone. The
        // entry's Ref then no longer gives this effect, and the entry is replaced instead of
        // passing on old particles.
        if (found == effects_.end() || found->second.source.get() != effect) {
            // A runner's effect is its dust; any other is a celebration.
            const engine::Object* parent = effect->object().parent();
            const bool dust = parent != nullptr && parent->getComponentInChildren<engine::Animator>(true) != nullptr;
            // emplace does not overwrite an existing key, so a stale entry has to go first.
            effects_.erase(effect);
            found = effects_.emplace(effect, Effect{engine::Ref<engine::ParticleEffect>(effect),
                                                    EffectParticles(dust ? ParticleStyle::Dust : ParticleStyle::Confetti,
                                                                    nextSeed_++)})
                        .first;
        }
    }
    // This walks the stored entries, not the world's effects, so that particles outlive their
    // source: once the effect is gone nothing new is emitted, the rest play out, and the entry is
    // erased when none are left.
    for (auto it = effects_.begin(); it != effects_.end();) {
        Effect& entry = it->second;
        engine::ParticleEffect* effect = entry.source.get();
        // Reduced motion stops new confetti but not dust, and particles already in the air still
        // finish.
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
                add(primitives_[static_cast<std::size_t>(engine::MeshPrimitive::Sphere)], model, look);
            } else {
                model = glm::rotate(model, glm::radians(p.spin), glm::normalize(glm::vec3(1.0f, 0.6f, 0.3f)));
                // The matrices apply from right to left: scale, spin, then move. A size of 0.2
                // makes a flat chip of 0.2 x 0.03 x 0.14.
                model = glm::scale(model, glm::vec3(size, size * 0.15f, size * 0.7f));
                add(primitives_[static_cast<std::size_t>(engine::MeshPrimitive::Cube)], model, look);
            }
        }
        ++it;
    }
}

void Renderer::drawSky(const SkyColors& sky) {
    glDisable(GL_DEPTH_TEST);
    // Depth writes must be back on before the function returns: the solid items need them, and
    // glClear leaves the depth buffer as it is while the mask is off.
    glDepthMask(GL_FALSE);
    glUseProgram(skyProgram_);
    const glm::mat4 inverse = glm::inverse(viewProjection_);
    glUniformMatrix4fv(at(skyProgram_, "uInverseViewProjection"), 1, GL_FALSE, glm::value_ptr(inverse));
    glUniform3fv(at(skyProgram_, "uEye"), 1, glm::value_ptr(eye_));
    const glm::vec3 light = glm::normalize(glm::vec3(-0.35f, -1.0f, 0.45f));
    glUniform3fv(at(skyProgram_, "uLight"), 1, glm::value_ptr(light));
    const glm::vec3 below = sky.below();
    glUniform3fv(at(skyProgram_, "uZenith"), 1, glm::value_ptr(sky.zenith));
    glUniform3fv(at(skyProgram_, "uHorizon"), 1, glm::value_ptr(sky.horizon));
    glUniform3fv(at(skyProgram_, "uBelow"), 1, glm::value_ptr(below));
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
}

void Renderer::drawItems(std::vector<DrawItem>& items, bool seeThrough) {
    // Blending mixes with what is already on screen, so the farthest item goes first. Depth writes
    // are off so that one see-through surface does not hide another, while the depth test stays on
    // and solid things still cover them.
    if (seeThrough) {
        std::sort(items.begin(), items.end(), [](const DrawItem& a, const DrawItem& b) { return a.distance > b.distance; });
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
    }
    const GLint model = at(meshProgram_, "uModel");
    const GLint normal = at(meshProgram_, "uNormalMatrix");
    const GLint top = at(meshProgram_, "uTop");
    const GLint bottom = at(meshProgram_, "uBottom");
    const GLint tint = at(meshProgram_, "uTint");
    const GLint unlit = at(meshProgram_, "uUnlit");
    const GLint stripes = at(meshProgram_, "uStripes");
    const GLint offset = at(meshProgram_, "uOffset");
    const GpuMesh* bound = nullptr;
    for (const DrawItem& item : items) {
        // A line's item carries its own range within the shared buffer; a negative count stands
        // for the whole mesh.
        const GLsizei count = item.count >= 0 ? item.count : item.mesh->count;
        if (count == 0) continue;
        if (item.mesh != bound) {
            glBindVertexArray(item.mesh->vao);
            bound = item.mesh;
        }
        // Lines and shadows are flat strips seen from either side.
        const bool twoSided = item.mesh == &lines_ || item.mesh == &disc_;
        if (twoSided) glDisable(GL_CULL_FACE);
        // The inverse transpose keeps normals at right angles to their surface under uneven
        // scaling, as in the flattened confetti; the shader restores their length.
        const glm::mat3 normalMatrix = glm::inverseTranspose(glm::mat3(item.model));
        glUniformMatrix4fv(model, 1, GL_FALSE, glm::value_ptr(item.model));
        glUniformMatrix3fv(normal, 1, GL_FALSE, glm::value_ptr(normalMatrix));
        glUniform4fv(top, 1, glm::value_ptr(item.look.top));
        glUniform4fv(bottom, 1, glm::value_ptr(item.look.bottom));
        glUniform4fv(tint, 1, glm::value_ptr(item.look.tint));
        glUniform1i(unlit, item.look.unlit ? 1 : 0);
        glUniform1i(stripes, item.look.stripes ? 1 : 0);
        glUniform2fv(offset, 1, glm::value_ptr(item.look.offset));
        glDrawArrays(GL_TRIANGLES, item.first, count);
        if (twoSided) glEnable(GL_CULL_FACE);
    }
    glBindVertexArray(0);
    if (seeThrough) {
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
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
        // Without a main camera the view is fixed: from 10 up and 20 back, looking at the origin.
        // The LH_NO form gives left-handed space with the depth range of -1 to 1 that GL clips to.
        eye_ = glm::vec3(0.0f, 10.0f, -20.0f);
        viewProjection_ = glm::perspectiveLH_NO(glm::radians(60.0f), aspect, 0.3f, 1000.0f) *
                          glm::lookAtLH(eye_, glm::vec3(0.0f), glm::vec3(0, 1, 0));
    }

    opaque_.clear();
    seeThrough_.clear();
    // Figures come before meshes, which need the list of skins to leave out. The collect methods
    // only fill lists; the line vertices reach the GPU in the upload after them, which has to come
    // before drawItems.
    const auto skins = collectFigures(world);
    collectMeshes(world, skins);
    collectEffects(world);
    collectLines(world);
    upload(lines_, lineData_, GL_DYNAMIC_DRAW);

    // Read every frame: a theme applied while the level runs shows at once.
    const SkyColors sky = skyColorsOf(world.service<engine::MaterialLibrary>());
    // The horizon colour clears the screen and is also the fog colour below, so distant things
    // fade into the background.
    glClearColor(sky.horizon.x, sky.horizon.y, sky.horizon.z, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawSky(sky);
    glUseProgram(meshProgram_);
    glUniformMatrix4fv(at(meshProgram_, "uViewProjection"), 1, GL_FALSE, glm::value_ptr(viewProjection_));
    glUniform3fv(at(meshProgram_, "uEye"), 1, glm::value_ptr(eye_));
    // The direction in which the light travels, the same as in drawSky; change both together, or
    // the shading no longer fits the sun's place in the sky.
    const glm::vec3 light = glm::normalize(glm::vec3(-0.35f, -1.0f, 0.45f));
    glUniform3fv(at(meshProgram_, "uLight"), 1, glm::value_ptr(light));
    glUniform3fv(at(meshProgram_, "uFogColor"), 1, glm::value_ptr(sky.horizon));
    glUniform2fv(at(meshProgram_, "uFogRange"), 1, glm::value_ptr(kFogRange));
    // Solid items go first and fill the depth buffer, so that see-through ones blend over them and
    // are hidden where they lie behind.
    drawItems(opaque_, false);
    drawItems(seeThrough_, true);
}

}  // namespace race_web
