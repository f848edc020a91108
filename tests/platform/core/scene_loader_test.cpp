/*
 * Builds scenes from JSON text with a SceneLoader and checks the resulting objects, their
 * references and the refusals. The fixture writes prefabs into a SceneFiles folder, load() builds
 * one text into the shared scene member, and the tests read it back through object() and the
 * Recorder components. A load returns an optional message: empty means success, and a refusal must
 * leave the scene empty. Derived fixtures add prefabs with parameters. The catalog test calls
 * SceneCatalog directly, and the last test goes through World to build a prefab beside a live
 * scene.
 */
#include <gtest/gtest.h>

#include "TestBehaviours.h"
#include "platform/core/SceneCatalog.h"
#include "platform/core/SceneLoader.h"
#include "platform/core/World.h"

namespace engine::test {
namespace {

// Fixture that owns everything a load needs. The registry is declared before the world because the
// world is constructed from it, and members are initialised in order of declaration.
class SceneFilesTest : public ::testing::Test {
protected:
    SceneFilesTest() : world(registry) {
        registerTestTypes(registry);
        // One test expects this log to be empty after a load, so entries left by an earlier test
        // must not remain.
        calls().clear();
        // Tests count on this layout: number 1 is what an instance keeps without an override,
        // Model is child 0 and Dust, the inactive one, is child 1.
        files.write("prefabs/runner.json", R"({"name": "Runner", "tag": "AI",
            "components": [{"type": "Recorder", "number": 1, "target": "./Model"}],
            "children": [{"name": "Model", "components": [{"type": "Recorder"}]},
                         {"name": "Dust", "active": false}]})");
    }

    // Loads the text directly, so "level.json" need not exist on disk; it is the name that
    // refusals are expected to quote. Prefabs do come from disk, which means a test must write
    // them before it calls this.
    std::optional<std::string> load(const std::string& json) {
        SceneLoader loader(world, files.folder() + "/prefabs");
        // Start from an empty result, so that checks after a refusal speak of this load and not of
        // the one before it.
        scene = LoadedScene{};
        return loader.loadText(json, "level.json", scene);
    }

    // Finds an object by path: the first part must name a root, and the rest is looked up below
    // it. "partcipants/AI1" picks the root "partcipants" and then asks it for "AI1". When a root
    // matches but lacks the rest, the search goes on with the next root. Returns null when nothing
    // fits.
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
    // The keys of "set" choose the component to override: "Recorder" is on the instance's own
    // root, "Model:Recorder" on its child Model. The references use a path from the roots, null
    // for no object, and "." for the object that holds the component.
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
    // Two children come from the prefab, Model and Dust, and the instance's own Extra follows
    // them.
    EXPECT_EQ(ai1->childCount(), 3u);
    EXPECT_EQ(ai1->getComponent<Recorder>()->number, 5);
    // The override on AI1 belongs to that instance alone: AI2, built from the same prefab, keeps
    // the prefab's 1.
    EXPECT_EQ(object("partcipants/AI2")->getComponent<Recorder>()->number, 1);
    EXPECT_FALSE(ai1->child(1)->activeSelf());
    // A relative reference inside a prefab points into its own instance.
    EXPECT_EQ(ai1->getComponent<Recorder>()->target.get(), ai1->child(0));

    auto* hud = object("hud")->getComponent<Recorder>();
    EXPECT_FLOAT_EQ(hud->speed, 2.5f);
    EXPECT_EQ(hud->target.get(), object("partcipants/AI2/Model"));
    // A null entry keeps its place in the list, so three written entries give three references
    // with an empty one in the middle.
    ASSERT_EQ(hud->targets.size(), 3u);
    EXPECT_EQ(hud->targets[0].get(), ai1);
    EXPECT_FALSE(hud->targets[1]);
    EXPECT_EQ(hud->targets[2].get(), object("hud"));
    // The path names an object, but the field refers to a component, so it resolves to the
    // Recorder on that object.
    EXPECT_EQ(hud->peer.get(), ai1->getComponent<Recorder>());
    EXPECT_NEAR(object("hud")->eulerAngles().y, 90.0f, 1e-3f);
    EXPECT_TRUE(calls().empty());  // nothing runs until the world adopts the scene
}

// One row of a refusal table, shared by the two tests that check error messages; the first field
// only labels a failed check.
struct BadScene {
    const char* why;
    const char* json;
    std::vector<const char*> mustName;  // pieces the one message must contain
};

TEST_F(SceneFilesTest, BadFilesAreRefusedWithOneMessageNamingFileObjectAndField) {
    // Each row holds one mistake, so the message can be tied to it. Some are close to valid input:
    // 99999999999 is whole but does not fit a 32-bit int, two children named "twin" make the path
    // ambiguous instead of picking the first, and an empty override is still refused when the
    // prefab has no such component.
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
        // Stops the test here when a bad scene loads, because the checks below read the message
        // through the optional.
        ASSERT_TRUE(error) << bad.why;
        for (const char* piece : bad.mustName)
            EXPECT_NE(error->find(piece), std::string::npos) << bad.why << ": " << *error;
        // A refusal is all or nothing: even when the mistake sits in a nested object or a
        // reference, no object may remain in the result.
        EXPECT_TRUE(scene.objects.empty()) << bad.why << ": objects were left half-built";
        EXPECT_TRUE(scene.roots.empty()) << bad.why;
    }
}

TEST_F(SceneFilesTest, APrefabThatIncludesItselfIsRefused) {
    // The child is an instance of the very prefab being built, so expanding it without a check
    // would never end.
    files.write("prefabs/loop.json", R"({"name": "L", "children": [{"prefab": "loop"}]})");
    const auto error = load(R"({"objects": [{"prefab": "loop"}]})");
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("includes itself"), std::string::npos) << *error;
}

TEST_F(SceneFilesTest, SceneCatalogListsScenesByIndexAndName) {
    const std::string path = files.write("scenes.json", R"({"scenes": [
        {"name": "Boot", "file": "boot.json"}, {"name": "Level1", "file": "l1.json", "tutorial": true},
        {"name": "Level2", "file": "l2.json", "tutorial": false}]})");
    std::string error;
    const auto catalog = SceneCatalog::load(path, error);
    ASSERT_TRUE(catalog) << error;
    EXPECT_EQ(catalog->size(), 3);
    EXPECT_FALSE(catalog->at(0)->tutorial);  // no mark: no tutorial
    EXPECT_TRUE(catalog->at(1)->tutorial);
    EXPECT_FALSE(catalog->at(2)->tutorial);
    EXPECT_EQ(catalog->indexOf("Level1"), 1);
    EXPECT_EQ(catalog->indexOf("Missing"), -1);
    // The file name is joined to the folder of the catalog file. The level itself is not written
    // here, so loading a catalog does not need its scenes to exist.
    EXPECT_EQ(catalog->at(1)->path, files.folder() + "/l1.json");
    // Three scenes have the indexes 0 to 2; the first index past the end gives null.
    EXPECT_EQ(catalog->at(3), nullptr);
    EXPECT_FALSE(SceneCatalog::load(files.write("bad.json", "{}"), error));
    EXPECT_FALSE(SceneCatalog::load(files.write("mark.json", R"({"scenes": [
        {"name": "Boot", "file": "boot.json"}, {"name": "Level1", "file": "l1.json", "tutorial": "yes"}]})"), error));
    // Scenes are counted from 0 in the message, so "scene 1" is the second entry, Level1. The text
    // "yes" is not accepted as a boolean.
    EXPECT_NE(error.find("scene 1: \"tutorial\" must be true or false"), std::string::npos) << error;
}

/// A prefab with parameters: a run of items over a list of numbers, the
/// entries a scene hands it spliced in after them, and a nested prefab that
/// is handed one of the row's parameters.
class PrefabParameters : public SceneFilesTest {
protected:
    // Runs after the base constructor, so the folder and the runner prefab are already there. Row
    // may name cell before that file is written, since prefabs are read only when a test loads a
    // scene.
    PrefabParameters() {
        files.write("prefabs/row.json", R"({"name": "Row",
            "params": {"label": "x", "numbers": [1, 2], "extra": []},
            "children": [
                {"repeat": "$numbers", "as": "n", "object":
                    {"name": "Item", "components": [{"type": "Recorder", "number": "$n", "label": "$label"}]}},
                {"repeat": "$extra", "as": "e", "object": "$e"},
                {"name": "$5 off"},
                {"prefab": "cell", "with": {"text": "$label"}}]})");
        // Row hands over its label each time, so its nested cell shows "x" by default and not this
        // "?".
        files.write("prefabs/cell.json", R"({"name": "Cell", "params": {"text": "?"},
            "components": [{"type": "Recorder", "label": "$text"}]})");
    }
    // Names of the direct children in order, which lets one comparison check the number, the order
    // and the place of the repeated entries.
    std::vector<std::string> childNames(const Object& o) const {
        std::vector<std::string> names;
        for (const Object* c : o.children()) names.push_back(c->name());
        return names;
    }
};

TEST_F(PrefabParameters, EachInstanceBuildsWithItsOwnValuesOrTheDefaults) {
    const auto error = load(R"({"objects": [
        {"prefab": "row", "name": "Given", "with": {"numbers": [1, 2, 3], "label": "row", "extra": [
            {"name": "Extra", "components": [{"type": "Recorder", "target": "../Cell"}]}]}},
        {"prefab": "row", "name": "Defaults"}]})");
    ASSERT_FALSE(error) << *error;
    const Object& given = *object("Given");
    // Three numbers give children 0 to 2, the single extra entry is child 3, the plain text "$5
    // off" is child 4 and the nested cell is child 5. The indexes below rely on this.
    EXPECT_EQ(childNames(given), (std::vector<std::string>{"Item", "Item", "Item", "Extra", "$5 off", "Cell"}));
    const auto* c = given.child(2)->getComponent<Recorder>();
    EXPECT_EQ(c->number, 3);  // a whole "$..." string takes the value's own type
    EXPECT_EQ(c->label, "row");
    EXPECT_EQ(given.child(3)->getComponent<Recorder>()->target.get(), given.child(5));  // a spliced entry's reference
    EXPECT_EQ(given.child(5)->getComponent<Recorder>()->label, "row");  // passed on to the nested prefab

    const Object& defaults = *object("Defaults");
    // The default numbers [1, 2] give two items and the empty default of "extra" adds no child, so
    // the cell moves up to index 3.
    EXPECT_EQ(childNames(defaults), (std::vector<std::string>{"Item", "Item", "$5 off", "Cell"}));
    EXPECT_EQ(defaults.child(1)->getComponent<Recorder>()->number, 2);
    EXPECT_EQ(defaults.child(3)->getComponent<Recorder>()->label, "x");
}

TEST_F(PrefabParameters, MistakesAreRefusedNamingThePrefabAndTheParameter) {
    files.write("prefabs/bad_ref.json", R"({"name": "B", "components": [{"type": "Recorder", "label": "$nope"}]})");
    // The parameter "o" is declared here and in the next prefab, so the refusal can only be about
    // how it is written, not about an unknown name.
    files.write("prefabs/bad_text.json",
                R"({"name": "B", "params": {"o": "a"}, "components": [{"type": "Recorder", "label": "x${o}"}]})");
    files.write("prefabs/bad_key.json",
                R"({"name": "B", "params": {"o": {"a": 1}}, "components": [{"type": "Recorder", "label": "$o.a"}]})");
    files.write("prefabs/bad_repeat.json", R"({"name": "B", "children": [{"repeat": 2, "as": "k", "object": {"name": "n"}}]})");
    files.write("prefabs/bad_as.json", R"({"name": "B", "children": [{"repeat": [1, 2], "object": {"name": "n"}}]})");
    // A list of the 200 numbers 0 to 199. Repeated inside itself it asks for 200 * 200 = 40000
    // copies, past the cap of 10000, although neither repeat alone comes near it.
    std::string twoHundred = "[0";
    for (int i = 1; i < 200; ++i) twoHundred += "," + std::to_string(i);
    twoHundred += "]";
    files.write("prefabs/bad_nest.json", R"({"name": "B", "params": {"l": )" + twoHundred +
                                             R"(}, "children": [{"repeat": "$l", "as": "a", "object":
        {"name": "a", "children": [{"repeat": "$l", "as": "b", "object": {"name": "b"}}]}}]})");
    // Parameters are declared on the child "c" here, while they belong on the root object of a
    // prefab.
    files.write("prefabs/inner_params.json", R"({"name": "B", "children": [{"name": "c", "params": {}}]})");
    const BadScene cases[] = {
        {"undeclared value", R"({"objects": [{"prefab": "row", "with": {"cuont": 1}}]})", {"row", "cuont"}},
        {"unknown parameter", R"({"objects": [{"prefab": "bad_ref"}]})", {"bad_ref", "nope"}},
        // Only a whole "$name" reads a parameter: what merely looks like one is a slip, not text.
        {"a parameter inside text", R"({"objects": [{"prefab": "bad_text"}]})", {"bad_text", "\"x${o}\"", "whole string"}},
        {"a key of a parameter", R"({"objects": [{"prefab": "bad_key"}]})", {"bad_key", "\"$o.a\"", "whole string"}},
        {"repeat over a count", R"({"objects": [{"prefab": "bad_repeat"}]})", {"bad_repeat", "takes a list, got 2"}},
        {"nested repeats past the cap", R"({"objects": [{"prefab": "bad_nest"}]})", {"bad_nest", "10000 copies"}},
        {"repeat without a name", R"({"objects": [{"prefab": "bad_as"}]})", {"bad_as", "\"as\""}},
        {"params below a prefab's root", R"({"objects": [{"prefab": "inner_params"}]})", {"params", "root"}},
        {"with on a plain object", R"({"objects": [{"name": "a", "with": {}}]})", {"with", "prefab instances"}},
        {"with that is no object", R"({"objects": [{"prefab": "row", "with": 3}]})", {"\"with\""}},
    };
    for (const BadScene& bad : cases) {
        const auto error = load(bad.json);
        ASSERT_TRUE(error) << bad.why;
        for (const char* piece : bad.mustName)
            EXPECT_NE(error->find(piece), std::string::npos) << bad.why << ": " << *error;
        EXPECT_TRUE(scene.objects.empty()) << bad.why;
    }
}

TEST_F(SceneFilesTest, APrefabBuiltWhileRunningNamesTheLiveScenesRootsAfterItsOwn) {
    // "Course" is not in this prefab, so it must come from the running scene. "Probe" is both this
    // prefab's root and an object of the level, which tests which of the two is preferred.
    files.write("prefabs/probe.json", R"({"name": "Probe", "components": [
        {"type": "Recorder", "target": "Course", "peer": "Probe"}]})");
    files.write("prefabs/lost.json", R"({"name": "Lost", "components": [{"type": "Recorder", "target": "Ghost"}]})");
    const std::string level = files.write("level.json", R"({"objects": [{"name": "Course"},
        {"name": "Probe", "components": [{"type": "Recorder"}]}]})");
    SceneCatalog catalog;
    catalog.setPrefabFolder(files.folder() + "/prefabs");
    world.setCatalog(catalog);
    // Opened through the world and not through load(), so that the level is live when the prefab
    // is built; the fixture's own scene member stays unused.
    ASSERT_FALSE(world.openSceneFile(level));
    Object* made = nullptr;
    const auto error = world.instantiate(files.path("prefabs/probe.json"), nullptr, &made);
    ASSERT_FALSE(error) << *error;
    const auto* recorder = made->getComponent<Recorder>();
    EXPECT_EQ(recorder->target.get(), world.find("Course"));
    // The level's Probe has a Recorder too, so a lookup in the wrong order would still succeed;
    // only comparing the pointers tells them apart.
    EXPECT_EQ(recorder->peer.get(), recorder);  // its own root, not the scene's object of that name
    // Neither the prefab nor the running scene has a "Ghost", so the build is refused instead of
    // leaving an empty reference.
    const auto lost = world.instantiate(files.path("prefabs/lost.json"), nullptr);
    ASSERT_TRUE(lost);
    EXPECT_NE(lost->find("Ghost"), std::string::npos) << *lost;
}

}  // namespace
}  // namespace engine::test
