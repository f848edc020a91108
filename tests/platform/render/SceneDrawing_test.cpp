/*
 * Loads small JSON scenes into a World and checks the drawing components through their public
 * calls: line points, particle playback, the choice of main camera and the camera's matrices. The
 * fixture registers the render types, then writes each scene to a file and opens it, so components
 * are built, or refused, by the scene loader. The tests then change objects or step the world and
 * ask the components again, which shows whether their answers follow the scene's present state.
 */
#include <gtest/gtest.h>

#include "platform/core/TestBehaviours.h"
#include "platform/render/Camera.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/ParticleEffect.h"
#include "platform/render/RenderTypes.h"

namespace engine::test {
namespace {

class SceneDrawing : public ::testing::Test {
protected:
    // The world is built on the registry while the render types are not yet in it; they are added
    // here, before a test can open a scene that names them.
    SceneDrawing() : world(registry) { registerRenderTypes(registry); }

    void open(const std::string& json) {
        const auto error = world.openSceneFile(files.write("scene.json", json));
        ASSERT_FALSE(error) << *error;
    }

    // Stays above world: members are built in declaration order, and the world's constructor takes
    // the registry.
    TypeRegistry registry;
    World world;
    SceneFiles files;
};

TEST_F(SceneDrawing, LinePointsAreSetByIndexAndGivenInWorldSpace) {
    open(R"({"objects": [{"name": "laser", "position": [0, 0, 10], "components": [
        {"type": "LineRenderer", "points": [[0, 1, 0], [0, 1, 5]], "width": 0.05,
         "useWorldSpace": false}]}]})");
    auto* line = world.find("laser")->getComponent<LineRenderer>();
    ASSERT_EQ(line->positionCount(), 2u);
    // Index 1 is the last of the two loaded points. Index 2 is refused and does not make the line
    // longer.
    EXPECT_TRUE(line->setPosition(1, {0, 1, 3}));
    EXPECT_FALSE(line->setPosition(2, {9, 9, 9}));
    EXPECT_EQ(line->positionCount(), 2u);
    // Local points are offset by the object's position: (0, 1, 3) on an object at (0, 0, 10) gives
    // (0, 1, 13). With useWorldSpace on, the same stored points come back as they are.
    EXPECT_EQ(line->worldPoints(), (std::vector<glm::vec3>{{0, 1, 10}, {0, 1, 13}}));
    line->useWorldSpace = true;
    EXPECT_EQ(line->worldPoints(), (std::vector<glm::vec3>{{0, 1, 0}, {0, 1, 3}}));
}

TEST_F(SceneDrawing, ParticleEffectPlaysWithItsObjectOnly) {
    open(R"({"objects": [
        {"name": "dust", "components": [{"type": "ParticleEffect"}]},
        {"name": "win", "active": false, "components": [
            {"type": "ParticleEffect", "playOnAwake": false, "startSize": 0.5}]}]})");
    world.step(0.02f);
    auto* dust = world.find("dust")->getComponent<ParticleEffect>();
    EXPECT_TRUE(dust->isPlaying());  // plays on awake
    dust->stop();
    EXPECT_FALSE(dust->isPlaying());

    Object* winObject = world.roots()[1];
    auto* win = winObject->getComponent<ParticleEffect>();
    // On an inactive object play() neither starts the effect nor counts, and the request is not
    // kept for later.
    win->play();
    EXPECT_FALSE(win->isPlaying());
    EXPECT_EQ(win->playCount(), 0);
    winObject->setActive(true);
    win->play();
    win->play();  // already playing: no restart
    EXPECT_TRUE(win->isPlaying());
    // One play counted in all: the call made while inactive and the repeated call both left the
    // count alone.
    EXPECT_EQ(win->playCount(), 1);
    winObject->setActive(false);
    EXPECT_FALSE(win->isPlaying());
}

TEST_F(SceneDrawing, OneShotEffectStopsAfterItsDuration) {
    open(R"({"objects": [{"name": "burst", "components": [
        {"type": "ParticleEffect", "loop": false, "duration": 0.5}]}]})");
    auto* burst = world.find("burst")->getComponent<ParticleEffect>();
    // Two steps give 0.4 s, still under the duration of 0.5; the third gives 0.6 and ends the
    // effect, which does not loop.
    world.step(0.2f);
    world.step(0.2f);
    EXPECT_TRUE(burst->isPlaying());
    world.step(0.2f);
    EXPECT_FALSE(burst->isPlaying());
}

TEST_F(SceneDrawing, BadFieldsAreRefused) {
    // Each component breaks one rule, and the error text has to name the field at fault. A far
    // clip of 5 is refused only in relation to the near clip of 10.
    const struct {
        const char* component;
        const char* field;
    } cases[] = {
        {R"({"type": "ParticleEffect", "duration": 0})", "duration"},
        {R"({"type": "LineRenderer", "width": -1})", "width"},
        {R"({"type": "Camera", "nearClip": 10, "farClip": 5})", "farClip"},
        {R"({"type": "MeshRenderer", "mesh": "Teapot"})", "mesh"},
    };
    for (const auto& c : cases) {
        const auto error = world.openSceneFile(files.write(
            "bad.json", std::string(R"({"objects": [{"name": "o", "components": [)") + c.component + "]}]}"));
        ASSERT_TRUE(error) << c.component;
        EXPECT_NE(error->find(c.field), std::string::npos) << *error;
    }
}

// main() keeps its last answer between searches: each change a search would
// see gives the answer a fresh search gives.
TEST_F(SceneDrawing, TheMainCameraFollowsTagsActivityAndDestruction) {
    open(R"({"objects": [
        {"name": "first", "components": [{"type": "Camera"}]},
        {"name": "second", "tag": "MainCamera", "components": [{"type": "Camera"}]}]})");
    // Asks Camera::main() afresh on each call, so an answer left over from before a change would
    // show up as the wrong name.
    const auto mainName = [&] {
        const Camera* camera = Camera::main(world);
        return camera != nullptr ? camera->object().name() : std::string("none");
    };
    Object& first = *world.find("first");
    EXPECT_EQ(mainName(), "second");
    first.setTag("MainCamera");  // earlier in scene order
    EXPECT_EQ(mainName(), "first");
    first.setActive(false);
    EXPECT_EQ(mainName(), "second");
    // The object "first" is still inactive here, so the untagged "second" is the one active camera
    // left.
    world.find("second")->setTag("Untagged");  // no main camera: any camera
    EXPECT_EQ(mainName(), "second");
    // "first" still exists and still has the tag, but an inactive camera does not count, so the
    // answer is null.
    world.destroyImmediate(*world.find("second"));
    EXPECT_EQ(mainName(), "none");
    first.setActive(true);
    EXPECT_EQ(mainName(), "first");
}

// Switching objects without a camera leaves the answer; a camera switched through its
// parent (which holds none) counts.
TEST_F(SceneDrawing, TheMainCameraFollowsACameraSwitchedByItsParent) {
    open(R"({"objects": [
        {"name": "holder", "children": [
            {"name": "inner", "tag": "MainCamera", "components": [{"type": "Camera"}]}]},
        {"name": "dust"},
        {"name": "outer", "tag": "MainCamera", "components": [{"type": "Camera"}]}]})");
    const auto mainName = [&] {
        const Camera* camera = Camera::main(world);
        return camera != nullptr ? camera->object().name() : std::string("none");
    };
    Object* holder = world.find("holder");
    Object* dust = world.find("dust");
    ASSERT_NE(holder, nullptr);
    ASSERT_NE(dust, nullptr);
    EXPECT_EQ(mainName(), "inner");
    dust->setActive(false);
    EXPECT_EQ(mainName(), "inner");
    // Only the parent is switched; "inner" must drop out because its parent is inactive. "outer"
    // comes later in scene order, so it wins only while "inner" is out.
    holder->setActive(false);
    EXPECT_EQ(mainName(), "outer");
    dust->setActive(true);
    EXPECT_EQ(mainName(), "outer");
    holder->setActive(true);
    EXPECT_EQ(mainName(), "inner");
}

TEST_F(SceneDrawing, CameraDrawsWorldRightToTheRightAndPrefersTheMainCamera) {
    open(R"({"objects": [
        {"name": "other", "components": [{"type": "Camera"}]},
        {"name": "main", "tag": "MainCamera", "position": [0, 2, -10], "components": [{"type": "Camera"}]}]})");
    Camera* camera = Camera::main(world);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->object().name(), "main");

    const glm::mat4 toClip = camera->projectionMatrix(16.0f / 9.0f) * camera->viewMatrix();
    // Divides by w to turn clip coordinates into normalized device coordinates, where x and y are
    // 0 at the centre of the view.
    const auto ndc = [&](glm::vec3 p) {
        const glm::vec4 clip = toClip * glm::vec4(p, 1.0f);
        return glm::vec3(clip) / clip.w;
    };
    // The camera stands at (0, 2, -10), so this point is 3 units to its right and 10 ahead, and
    // the next is 2 units above its axis.
    const glm::vec3 right = ndc({3, 2, 0});
    const glm::vec3 above = ndc({0, 4, 0});
    EXPECT_GT(right.x, 0.0f);
    EXPECT_GT(above.y, 0.0f);
    EXPECT_LT(ndc({0, 2, 0}).z, ndc({0, 2, 50}).z);  // nearer is in front
    EXPECT_GT(ndc({0, 2, 0}).z, -1.0f);
}

}  // namespace
}  // namespace engine::test
