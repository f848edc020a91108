#include <gtest/gtest.h>

#include "TestBehaviours.h"
#include "platform/core/SceneLoader.h"

namespace engine::test {
namespace {

class SceneFilesTest : public ::testing::Test {
protected:
    SceneFilesTest() : world(registry) {
        registerTestTypes(registry);
        calls().clear();
        files.write("prefabs/runner.json", R"({"name": "Runner", "tag": "AI",
            "components": [{"type": "Recorder", "number": 1, "target": "./Model"}],
            "children": [{"name": "Model", "components": [{"type": "Recorder"}]},
                         {"name": "Dust", "active": false}]})");
    }

    std::optional<std::string> load(const std::string& json) {
        SceneLoader loader(world, files.folder() + "/prefabs");
        scene = LoadedScene{};
        return loader.loadText(json, "level.json", scene);
    }

    Object* object(const std::string& path) const {
        for (Object* root : scene.roots) {
            if (root->name() == path) return root;
            const auto slash = path.find('/');
            if (slash != std::string::npos && root->name() == path.substr(0, slash))
                if (Object* found = root->find(path.substr(slash + 1))) return found;
        }
        return nullptr;
    }

    TypeRegistry registry;
    World world;
    SceneFiles files;
    LoadedScene scene;
};

TEST_F(SceneFilesTest, FieldsReferencesAndPrefabsAreBuilt) {
    const auto error = load(R"({"name": "Level1", "objects": [
        {"name": "partcipants", "children": [
            {"prefab": "runner", "name": "AI1", "position": [1, 2, 3],
             "set": {"Recorder": {"number": 5}, "Model:Recorder": {"label": "m"}},
             "children": [{"name": "Extra"}],
             "components": []},
            {"prefab": "runner", "name": "AI2"}]},
        {"name": "hud", "rotation": [0, 90, 0], "components": [{"type": "Recorder",
            "speed": 2.5, "label": "x", "target": "partcipants/AI2/Model",
            "targets": ["partcipants/AI1", null, "."], "peer": "partcipants/AI1"}]}]})");
    ASSERT_FALSE(error) << *error;
    EXPECT_EQ(scene.name, "Level1");
    Object* ai1 = object("partcipants/AI1");
    ASSERT_NE(ai1, nullptr);
    EXPECT_EQ(ai1->tag(), "AI");
    EXPECT_EQ(ai1->localPosition(), glm::vec3(1, 2, 3));
    EXPECT_EQ(ai1->childCount(), 3u);
    EXPECT_EQ(ai1->getComponent<Recorder>()->number, 5);
    EXPECT_EQ(object("partcipants/AI2")->getComponent<Recorder>()->number, 1);
    EXPECT_FALSE(ai1->child(1)->activeSelf());
    // A relative reference inside a prefab points into its own instance.
    EXPECT_EQ(ai1->getComponent<Recorder>()->target.get(), ai1->child(0));

    auto* hud = object("hud")->getComponent<Recorder>();
    EXPECT_FLOAT_EQ(hud->speed, 2.5f);
    EXPECT_EQ(hud->target.get(), object("partcipants/AI2/Model"));
    ASSERT_EQ(hud->targets.size(), 3u);
    EXPECT_EQ(hud->targets[0].get(), ai1);
    EXPECT_FALSE(hud->targets[1]);
    EXPECT_EQ(hud->targets[2].get(), object("hud"));
    EXPECT_EQ(hud->peer.get(), ai1->getComponent<Recorder>());
    EXPECT_NEAR(object("hud")->eulerAngles().y, 90.0f, 1e-3f);
    EXPECT_TRUE(calls().empty());  // nothing runs until the world adopts the scene
}

struct BadScene {
    const char* why;
    const char* json;
    std::vector<const char*> mustName;  // pieces the one message must contain
};

TEST_F(SceneFilesTest, BadFilesAreRefusedWithOneMessageNamingFileObjectAndField) {
    const BadScene cases[] = {
        {"not JSON", R"({"objects": [)", {"level.json", "not valid JSON"}},
        {"not an object", R"([1, 2])", {"level.json"}},
        {"unknown top-level key", R"({"objets": []})", {"level.json", "objets"}},
        {"unknown component", R"({"objects": [{"name": "a", "children": [{"name": "b",
            "components": [{"type": "Nope"}]}]}]})",
         {"level.json", "\"a/b\"", "Nope"}},
        {"unknown field", R"({"objects": [{"name": "a", "components": [{"type": "Recorder",
            "numbr": 1}]}]})",
         {"level.json", "\"a\"", "Recorder", "numbr"}},
        {"wrong type", R"({"objects": [{"name": "a", "components": [{"type": "Recorder",
            "number": "three"}]}]})",
         {"\"a\"", "\"number\"", "whole number", "three"}},
        {"fraction for an int", R"({"objects": [{"name": "a", "components": [{"type": "Recorder",
            "number": 1.5}]}]})",
         {"\"number\"", "whole number"}},
        {"int out of range", R"({"objects": [{"name": "a", "components": [{"type": "Recorder",
            "number": 99999999999}]}]})",
         {"\"number\"", "in range"}},
        {"missing path", R"({"objects": [{"name": "a", "components": [{"type": "Recorder",
            "target": "a/ghost"}]}]})",
         {"\"a\"", "\"target\"", "ghost"}},
        {"ambiguous path", R"({"objects": [{"name": "p", "children": [{"name": "twin"},
            {"name": "twin"}]}, {"name": "a", "components": [{"type": "Recorder",
            "target": "p/twin"}]}]})",
         {"\"a\"", "\"target\"", "ambiguous", "p/twin"}},
        {"component missing at reference", R"({"objects": [{"name": "b"}, {"name": "a",
            "components": [{"type": "Recorder", "peer": "b"}]}]})",
         {"\"a\"", "\"peer\"", "no component"}},
        {"path above the roots", R"({"objects": [{"name": "a", "components": [{"type": "Recorder",
            "target": "../../x"}]}]})",
         {"\"target\"", "above"}},
        {"validation", R"({"objects": [{"name": "a", "components": [{"type": "NonNegative",
            "mass": -1}]}]})",
         {"\"a\"", "NonNegative", "\"mass\"", "positive"}},
        {"nameless object", R"({"objects": [{"tag": "x"}]})", {"level.json", "name"}},
        {"bad vector", R"({"objects": [{"name": "a", "position": [1, 2]}]})",
         {"\"a\"", "position", "3 numbers"}},
        {"missing prefab", R"({"objects": [{"prefab": "ghost"}]})", {"ghost"}},
        {"prefab path escape", R"({"objects": [{"prefab": "../secret"}]})", {"plain name"}},
        {"override of a missing component", R"({"objects": [{"prefab": "runner",
            "set": {"FrameOnly": {}}}]})",
         {"FrameOnly"}},
    };
    for (const BadScene& bad : cases) {
        const auto error = load(bad.json);
        ASSERT_TRUE(error) << bad.why;
        for (const char* piece : bad.mustName)
            EXPECT_NE(error->find(piece), std::string::npos) << bad.why << ": " << *error;
        EXPECT_TRUE(scene.objects.empty()) << bad.why << ": objects were left half-built";
        EXPECT_TRUE(scene.roots.empty()) << bad.why;
    }
}

TEST_F(SceneFilesTest, APrefabThatIncludesItselfIsRefused) {
    files.write("prefabs/loop.json", R"({"name": "L", "children": [{"prefab": "loop"}]})");
    const auto error = load(R"({"objects": [{"prefab": "loop"}]})");
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("includes itself"), std::string::npos) << *error;
}

TEST_F(SceneFilesTest, SceneCatalogListsScenesByIndexAndName) {
    const std::string path = files.write("scenes.json", R"({"scenes": [
        {"name": "Boot", "file": "boot.json"}, {"name": "Level1", "file": "l1.json"}]})");
    std::string error;
    const auto catalog = SceneCatalog::load(path, error);
    ASSERT_TRUE(catalog) << error;
    EXPECT_EQ(catalog->size(), 2);
    EXPECT_EQ(catalog->indexOf("Level1"), 1);
    EXPECT_EQ(catalog->indexOf("Missing"), -1);
    EXPECT_EQ(catalog->at(1)->path, files.folder() + "/l1.json");
    EXPECT_EQ(catalog->at(2), nullptr);
    EXPECT_FALSE(SceneCatalog::load(files.write("bad.json", "{}"), error));
}

}  // namespace
}  // namespace engine::test
