#include <gtest/gtest.h>

#include "TestBehaviours.h"
#include "platform/core/SceneCache.h"
#include "platform/core/SceneCatalog.h"
#include "platform/core/World.h"

namespace engine::test {
namespace {

using Json = nlohmann::json;

/// A world that opens the same level file again and again, as rounds do,
/// while the test edits the level and its prefab between the loads.
class ReopenedLevel : public ::testing::Test {
protected:
    ReopenedLevel() : world(registry) {
        registerTestTypes(registry);
        SceneCatalog catalog;
        catalog.setPrefabFolder(files.folder() + "/prefabs");
        world.setCatalog(catalog);
    }

    std::optional<std::string> open(const std::string& level) {
        return world.openSceneFile(files.write("level.json", level));
    }
    /// The label and the number of the named object's Recorder ("<none>" and -1 without one).
    std::string label(const std::string& name) const {
        const Recorder* r = recorder(name);
        return r != nullptr ? r->label : "<none>";
    }
    int number(const std::string& name) const {
        const Recorder* r = recorder(name);
        return r != nullptr ? r->number : -1;
    }
    const Recorder* recorder(const std::string& name) const {
        const Object* found = world.find(name);
        return found != nullptr ? found->getComponent<Recorder>() : nullptr;
    }

    TypeRegistry registry;
    World world;
    SceneFiles files;
};

TEST_F(ReopenedLevel, EveryEditOfTheLevelOrItsPrefabIsSeenOnTheNextLoad) {
    const std::string level = R"({"objects": [{"prefab": "cell", "name": "C", "with": {"text": "a"}}]})";
    files.write("prefabs/cell.json", R"({"name": "Cell", "params": {"text": "?"},
        "components": [{"type": "Recorder", "label": "$text"}]})");
    ASSERT_FALSE(open(level));
    EXPECT_EQ(label("C"), "a");

    files.write("prefabs/cell.json", R"({"name": "Cell", "params": {"text": "?"},
        "components": [{"type": "Recorder", "number": 1, "label": "$text"}]})");
    ASSERT_FALSE(open(level));
    EXPECT_EQ(label("C"), "a");
    EXPECT_EQ(number("C"), 1);

    ASSERT_FALSE(open(R"({"objects": [{"prefab": "cell", "name": "C", "with": {"text": "b"}}]})"));
    EXPECT_EQ(label("C"), "b");

    // A prefab without parameters is built from its document as it stands; an
    // edit that keeps the file's size is seen as well.
    const std::string plain = R"({"objects": [{"prefab": "cell", "name": "C"}]})";
    files.write("prefabs/cell.json", R"({"name": "Cell", "components": [{"type": "Recorder", "label": "one"}]})");
    ASSERT_FALSE(open(plain));
    EXPECT_EQ(label("C"), "one");
    files.write("prefabs/cell.json", R"({"name": "Cell", "components": [{"type": "Recorder", "label": "two"}]})");
    ASSERT_FALSE(open(plain));
    EXPECT_EQ(label("C"), "two");

    // A file broken or gone refuses the load (the running scene stays), and
    // once mended it loads again.
    files.write("prefabs/cell.json", R"({"name": "Cell",)");
    auto error = open(plain);
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("cell.json: not valid JSON"), std::string::npos) << *error;
    EXPECT_EQ(label("C"), "two");
    std::filesystem::remove(files.path("prefabs/cell.json"));
    error = open(plain);
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("no prefab \"cell\""), std::string::npos) << *error;
    files.write("prefabs/cell.json", R"({"name": "Cell", "components": [{"type": "Recorder", "label": "back"}]})");
    ASSERT_FALSE(open(plain));
    EXPECT_EQ(label("C"), "back");
}

TEST_F(ReopenedLevel, AnInstanceReusesAnExpansionOnlyForTheSameValuesOfTheSameTypes) {
    files.write("prefabs/cell.json", R"({"name": "Cell", "params": {"n": 0},
        "components": [{"type": "Recorder", "number": "$n"}]})");
    ASSERT_FALSE(open(R"({"objects": [{"prefab": "cell", "name": "C", "with": {"n": 1}}]})"));
    EXPECT_EQ(number("C"), 1);
    // 1.0 equals 1 as JSON numbers, but a whole-number field refuses it.
    const auto error = open(R"({"objects": [{"prefab": "cell", "name": "C", "with": {"n": 1.0}}]})");
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("expected a whole number"), std::string::npos) << *error;
    ASSERT_FALSE(open(R"({"objects": [{"prefab": "cell", "name": "C", "with": {"n": 1}}]})"));
    EXPECT_EQ(number("C"), 1);

    // More instances with different values than are kept, in one load, and
    // the first value once more at the end.
    Json level = {{"objects", Json::array()}};
    for (int i = 0; i < 40; ++i)
        level["objects"].push_back({{"prefab", "cell"}, {"name", "C" + std::to_string(i)}, {"with", {{"n", i % 20}}}});
    ASSERT_FALSE(open(level.dump()));
    for (int i = 0; i < 40; ++i) EXPECT_EQ(number("C" + std::to_string(i)), i % 20) << i;
}

TEST(SameJson, ValuesDifferByTypeAndByTheSignOfZero) {
    struct Case {
        Json a, b;
        bool same;
    };
    const Case cases[] = {
        {1, 1, true},
        {1, 1.0, false},
        {1, 1u, false},
        {0.0, -0.0, false},
        {2.5, 2.5, true},
        {Json{{"a", {1, "x"}}}, Json{{"a", {1, "x"}}}, true},
        {Json{{"a", {1, "x"}}}, Json{{"a", {1.0, "x"}}}, false},
        {Json{{"a", 1}}, Json{{"b", 1}}, false},
        {Json::array({1, 2}), Json::array({1, 2, 3}), false},
        {nullptr, Json::object(), false},
    };
    for (const Case& c : cases) EXPECT_EQ(sameJson(c.a, c.b), c.same) << c.a << " vs " << c.b;
}

}  // namespace
}  // namespace engine::test
