// Input of any depth and size: the JSON readers and the scene loader refuse
// it with one short message, never by running out of stack or time.

#include <gtest/gtest.h>

#include "TestBehaviours.h"
#include "platform/core/JsonText.h"
#include "platform/core/SceneCatalog.h"
#include "platform/core/SceneLoader.h"

namespace engine::test {
namespace {

// Reserves the full size first, so building inputs of millions of bytes does not reallocate. Zero
// times gives an empty string.
std::string repeated(std::string_view piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

/// An array nested `depth` deep around a number.
std::string nestedArray(std::size_t depth) { return repeated("[", depth) + "1" + repeated("]", depth); }

/// A scene of one chain of objects, `generations` deep through "children";
/// the deepest object gets `innermost` as extra keys.
std::string objectChain(std::size_t generations, const std::string& name, const std::string& innermost = "") {
    // Two generations give {"objects": [{"name": "n", "children": [{"name": "n"}]}]}: the loop
    // opens all but the deepest object, which closes itself. `generations` must be at least 1, as
    // 0 would wrap in the subtraction below. `innermost` has to start with a comma. A chain of g
    // generations nests 2g + 1 JSON levels, since each one adds an object and an array.
    std::string text = "{\"objects\": [";
    for (std::size_t i = 1; i < generations; ++i) text += "{\"name\": \"" + name + "\", \"children\": [";
    text += "{\"name\": \"" + name + "\"" + innermost + "}";
    return text + repeated("]}", generations - 1) + "]}";
}

// Upper bound in bytes for a refusal, shared by the parser and loader tests, so that a huge input
// is not echoed back in its error.
constexpr std::size_t kShortMessage = 400;

TEST(JsonTextTest, NestingIsBoundedBeforeParsingAndBracketsInStringsDoNotCount) {
    struct Case {
        const char* why;
        std::string text;
        bool accepted;
    };
    // The two string cases have a real depth of 1. In the escaped one, a scan that took \" for the
    // end of the string would count the 1,000 brackets after it and refuse the text. The flat
    // array has 500,001 numbers and shows that width alone is not counted as depth.
    const Case cases[] = {
        {"at the limit", nestedArray(kMaxJsonDepth), true},
        {"one past the limit", nestedArray(kMaxJsonDepth + 1), false},
        {"far past the limit", nestedArray(200'000), false},
        {"objects count too", repeated("{\"a\":", kMaxJsonDepth + 1) + "1" + repeated("}", kMaxJsonDepth + 1),
         false},
        {"brackets inside a string", "[\"" + repeated("[{", 100'000) + "\"]", true},
        {"escaped quote keeps the string open", "[\"\\\"" + repeated("[", 1000) + "\"]", true},
        {"wide and flat", "[" + repeated("1,", 500'000) + "1]", true},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto doc = parseJson(c.text, error);
        EXPECT_EQ(doc.has_value(), c.accepted) << c.why << ": " << error;
        if (!c.accepted) {
            EXPECT_NE(error.find("nested deeper than 512 levels"), std::string::npos) << c.why << ": " << error;
            EXPECT_LT(error.size(), kShortMessage) << c.why;
        }
    }
}

TEST(JsonTextTest, TextLargerThanTheLimitIsRefusedUnread) {
    // One byte over the limit. Blank text is not valid JSON anyway, so the check of the message is
    // what proves that the size caused the refusal.
    const std::string text(kMaxJsonBytes + 1, ' ');
    std::string error;
    EXPECT_FALSE(parseJson(text, error));
    EXPECT_NE(error.find("larger than 64 MiB"), std::string::npos) << error;
}

TEST(JsonTextTest, PreviewIsTheCompactJsonCutTo40BytesOnACharacterBoundary) {
    // The 40 bytes include the "...", which leaves 37 for the text. For example "[" plus three
    // groups of "123456789," is 31 bytes, so six more digits fit; a quote plus 18 two-byte
    // characters is exactly 37. Values that fit get no marker, and an escape such as \t is shown
    // in its written form.
    const struct {
        Json value;
        std::string preview;
    } cases[] = {
        {Json::parse(R"({"a": [1, 2.5, "x"], "b": null})"), R"({"a":[1,2.5,"x"],"b":null})"},
        {Json::parse("[[[[1]]]]"), "[[[[1]]]]"},
        {Json("tab\there"), R"("tab\there")"},
        {Json::parse(nestedArray(kMaxJsonDepth)), repeated("[", 37) + "..."},
        {Json::parse("[" + repeated("123456789,", 100'000) + "0]"), "[123456789,123456789,123456789,123456..."},
        {Json(repeated("é", 100)), "\"" + repeated("é", 18) + "..."},  // 2-byte characters kept whole
        {Json::parse(R"({")" + std::string(5000, 'k') + R"(": 1})"), "{\"" + std::string(35, 'k') + "..."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(jsonPreview(c.value), c.preview);
        EXPECT_LE(jsonPreview(c.value).size(), 40u);
    }
    EXPECT_EQ(textPreview("short"), "short");
    // This variant keeps the end of the text: 3 bytes of dots, 12 of "x" and 5 of "/last" make the
    // 20 allowed.
    EXPECT_EQ(textEndPreview("a/b/c/" + std::string(200, 'x') + "/last", 20), "..." + std::string(12, 'x') + "/last");
}

/// A scene the loader refuses, and what its one short message must name.
struct Refused {
    const char* why;
    std::string json;
    // Each piece must occur somewhere in the message; their order is not checked.
    std::vector<std::string> mustName;
};

class SceneLimitsTest : public ::testing::Test {
protected:
    SceneLimitsTest() : world(registry) { registerTestTypes(registry); }

    // A failed ASSERT leaves only this function, so a loop over cases goes on with the next one.
    // The last check makes sure a refused load leaves no half-built objects in the scene.
    void expectRefused(const Refused& c) {
        const auto error = load(c.json);
        ASSERT_TRUE(error) << c.why;
        for (const std::string& piece : c.mustName)
            EXPECT_NE(error->find(piece), std::string::npos) << c.why << ": " << error->substr(0, 500);
        EXPECT_LT(error->size(), kShortMessage) << c.why;
        EXPECT_TRUE(scene.objects.empty()) << c.why;
    }

    // Returns the error, or nothing on success, so tests of valid scenes assert that the result is
    // false. Each call uses a new loader and an empty scene, which keeps cases independent.
    // "level.json" is not a file on disk but the name that messages must show.
    std::optional<std::string> load(const std::string& json) {
        SceneLoader loader(world, files.folder() + "/prefabs");
        scene = LoadedScene{};
        return loader.loadText(json, "level.json", scene);
    }

    // The order of these members matters: the world is built on the registry, and at teardown the
    // scene's objects go first, then the folder, the world and the registry.
    TypeRegistry registry;
    World world;
    SceneFiles files;
    LoadedScene scene;
};

TEST_F(SceneLimitsTest, DeepOrWideValuesAreRefusedWithAShortMessage) {
    // Left open inside the component, so each case adds its field and closes with "}]}]}":
    // component, list, object, list, scene.
    const std::string component = R"({"objects": [{"name": "a", "components": [{"type": "Recorder", )";
    // Several cases are sized to get past one check and reach another. The 500-deep field sits
    // under five outer levels, 505 in all, so the parser accepts it and the field's type check
    // refuses it. One generation too many is only 203 JSON levels, so the object limit answers,
    // while 100,000 generations stop at the parser. The long object name is not itself the fault:
    // the bad position is, and the message must cut the name. Names are cut to 60 bytes for a
    // field (57 + 3) and 120 for an object (117 + 3).
    const Refused cases[] = {
        {"a transform nested past the JSON limit",
         R"({"objects": [{"name": "a", "position": )" + nestedArray(60'000) + "}]}",
         {"level.json", "nested deeper than 512 levels"}},
        {"a field nested just within the JSON limit", component + "\"number\": " + nestedArray(500) + "}]}]}",
         {"\"a\"", "\"number\"", "whole number", "got " + repeated("[", 37) + "..."}},
        {"a transform of a million numbers",
         R"({"objects": [{"name": "a", "position": [)" + repeated("0.5,", 1'000'000) + "0]}]}",
         {"\"position\"", "3 numbers", "got [0.5,0.5,"}},
        {"a long unknown field name", component + "\"" + std::string(1'000'000, 'n') + "\": 1}]}]}",
         {"\"a\"", "unknown field \"" + std::string(57, 'n') + "...\""}},
        {"a long object name", R"({"objects": [{"name": ")" + std::string(1'000'000, 'o') + R"(", "position": 1}]})",
         {"level.json: object \"..." + std::string(117, 'o') + "\"", "\"position\""}},
        {"a long path in a reference", component + "\"target\": \"" + repeated("x/", 500'000) + "x\"}]}]}",
         {"\"target\"", "no object at path \"x/x/x/"}},
        {"objects nested past the object limit", objectChain(kMaxObjectDepth + 1, "n"),
         {"level.json", "objects nest deeper than 100 generations"}},
        {"objects nested past the JSON limit", objectChain(100'000, "n"), {"nested deeper than 512 levels"}},
    };
    for (const Refused& c : cases) expectRefused(c);
}

TEST_F(SceneLimitsTest, ObjectsAtTheDepthLimitLoadAndAFaultThereNamesTheEndOfItsPath) {
    ASSERT_FALSE(load(objectChain(kMaxObjectDepth, "n")));
    ASSERT_EQ(scene.objects.size(), static_cast<std::size_t>(kMaxObjectDepth));
    // Taking the last entry as the deepest relies on parents being stored before their children.
    const Object* deepest = scene.objects.back().get();
    EXPECT_EQ(deepest->path(), repeated("n/", kMaxObjectDepth - 1) + "n");

    const std::string name(30, 'q');
    const auto error = load(objectChain(kMaxObjectDepth, name, R"(, "scale": [1])"));
    ASSERT_TRUE(error);
    // The path is cut from the front to 120 bytes: 3 dots, the last 24 letters of one name, then
    // three times a slash and a full name of 30, so 3 + 24 + 93.
    EXPECT_NE(error->find("\"..." + name.substr(6) + "/" + name + "/" + name + "/" + name + "\": \"scale\""),
              std::string::npos)
        << *error;
}

TEST_F(SceneLimitsTest, WideScenesLoad) {
    std::string objects;
    // Each root brings one child, so this makes 40,000 objects, below the limit of 50,000. All
    // children are named "k", so "./k" must resolve from the object that holds the reference; the
    // last root is checked against its own child.
    for (int i = 0; i < 20'000; ++i)
        objects += (i ? "," : "") + std::string(R"({"name": "o)") + std::to_string(i) +
                   R"(", "components": [{"type": "Recorder", "target": "./k"}], "children": [{"name": "k"}]})";
    ASSERT_FALSE(load(R"({"objects": [)" + objects + "]}"));
    EXPECT_EQ(scene.roots.size(), 20'000u);
    EXPECT_EQ(scene.roots.back()->getComponent<Recorder>()->target.get(), scene.roots.back()->child(0));
}

// Prefabs multiply: a prefab of 1,000 repeats of a prefab of 1,000 objects
// once took 862 MB to validate, ten of them 5.6 GB, three such levels
// ran out of memory, and a 1 MB parameter named in 1,000 copies took 2 GB.
// A whole load is bounded, and the refusal names the scene's entry.
TEST_F(SceneLimitsTest, WhatAllPrefabsAndRepeatsOfASceneMakeIsBounded) {
    // 999 times "0," and a final 0 make 1,000 elements. A row is then 1,001 objects with its root,
    // a grid 1 + 1,000 x 1,001 = 1,001,001, and a cube more than a billion, all from a few
    // kilobytes of text.
    const std::string thousand = "[" + repeated("0,", 999) + "0]";
    files.write("prefabs/row.json",
                R"({"name": "Row", "children": [{"repeat": )" + thousand + R"(, "as": "i", "object": {"name": "c"}}]})");
    files.write("prefabs/grid.json",
                R"({"name": "Grid", "children": [{"repeat": )" + thousand + R"(, "as": "i", "object": {"prefab": "row"}}]})");
    files.write("prefabs/cube.json",
                R"({"name": "Cube", "children": [{"repeat": )" + thousand + R"(, "as": "i", "object": {"prefab": "grid"}}]})");
    files.write("prefabs/labels.json", R"({"name": "Labels", "params": {"text": ""}, "children": [{"repeat": )" +
                                           thousand + R"(, "as": "i", "object": {"name": "l", "components": [
        {"type": "Recorder", "label": "$text"}]}}]})");
    std::string tenGrids;
    for (int i = 0; i < 10; ++i) tenGrids += std::string(i ? ", " : "") + R"({"prefab": "grid", "name": "G)" + std::to_string(i) + "\"}";
    files.write("prefabs/label.json",
                R"({"name": "Label", "params": {"text": ""}, "components": [{"type": "Recorder", "label": "$text"}]})");
    std::string twentyLabels;
    // Each instance passes a different letter, so the large values are not equal to one another.
    for (int i = 0; i < 20; ++i)
        twentyLabels += std::string(i ? ", " : "") + R"({"prefab": "label", "name": "L)" + std::to_string(i) +
                        R"(", "with": {"text": ")" + std::string(1 << 20, static_cast<char>('a' + i)) + "\"}}";
    const std::string objects = "the scene makes more than 50000 objects (through all its prefabs and repeats)";
    const std::string bytes = "the scene's prefabs build more than 16 MiB of values (through all its prefabs and repeats)";
    // The expected name is the scene's own entry, even when the limit is passed inside a nested
    // prefab. The first grid alone is too large, hence "G0". The labels add up across entries:
    // fifteen of 1 MiB stay below 16 MiB, and the sixteenth, "L15", goes over once the other
    // values are counted.
    const Refused cases[] = {
        {"1,000 x 1,000", R"({"objects": [{"prefab": "grid"}]})",
         {R"(level.json: object "Grid" (prefab "grid"))", objects}},
        {"ten of them", R"({"objects": [)" + tenGrids + "]}", {R"(level.json: object "G0" (prefab "grid"))", objects}},
        {"1,000 cubed", R"({"objects": [{"prefab": "cube"}]})", {R"(level.json: object "Cube" (prefab "cube"))", objects}},
        {"a 1 MB parameter in 1,000 copies",
         R"({"objects": [{"prefab": "labels", "with": {"text": ")" + std::string(1 << 20, 't') + R"("}}]})",
         {R"(level.json: object "Labels" (prefab "labels"))", bytes}},
        {"twenty instances of a 1 MB parameter", R"({"objects": [)" + twentyLabels + "]}",
         {R"(level.json: object "L15" (prefab "label"))", bytes}},
    };
    for (const Refused& c : cases) expectRefused(c);
    // Just within the limit: 49 rows of 1,000 objects and their roots.
    std::string rows;
    // 49 x 1,001 = 49,049 objects are accepted; a fiftieth row would make 50,050.
    for (int i = 0; i < 49; ++i) rows += std::string(i ? ", " : "") + R"({"prefab": "row"})";
    EXPECT_FALSE(load(R"({"objects": [)" + rows + "]}"));
    EXPECT_EQ(scene.objects.size(), 49u * 1001u);
}

TEST_F(SceneLimitsTest, AFolderGivenAsASceneFileCannotBeRead) {
    const std::string folder = files.folder() + "/levels.json";
    // On Linux a file stream can open a folder and fail only when it reads, so a check that the
    // file opened would not be enough. Both the scene loader and the catalog have to report the
    // failed read instead of treating it as empty text.
    std::filesystem::create_directories(folder);
    SceneLoader loader(world, files.folder());
    const auto error = loader.loadFile(folder, scene);
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, folder + ": cannot read the file");
    std::string catalogError;
    EXPECT_FALSE(SceneCatalog::load(folder, catalogError));
    EXPECT_NE(catalogError.find("cannot read"), std::string::npos) << catalogError;
}

}  // namespace
}  // namespace engine::test
