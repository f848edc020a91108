// Input of any depth and size: the JSON readers and the scene loader refuse
// it with one short message, never by running out of stack or time.

#include <gtest/gtest.h>

#include "TestBehaviours.h"
#include "platform/core/JsonText.h"
#include "platform/core/SceneCatalog.h"
#include "platform/core/SceneLoader.h"

namespace engine::test {
namespace {

// Reserving the known final size lets strings of a megabyte and more be built without repeated
// copying.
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
    // opens all parents but not the deepest object, and one "]}" closes each of them. generations
    // must be at least 1, because the unsigned subtraction below would wrap at 0.
    std::string text = "{\"objects\": [";
    for (std::size_t i = 1; i < generations; ++i) text += "{\"name\": \"" + name + "\", \"children\": [";
    text += "{\"name\": \"" + name + "\"" + innermost + "}";
    return text + repeated("]}", generations - 1) + "]}";
}

// Upper bound in bytes for a refusal. Several inputs run to hundreds of thousands of bytes, so a
// message that echoed them in full would fail.
constexpr std::size_t kShortMessage = 400;

TEST(JsonTextTest, NestingIsBoundedBeforeParsingAndBracketsInStringsDoNotCount) {
    struct Case {
        const char* why;
        std::string text;
        bool accepted;
    };
    // Brackets count only outside strings. In the escaped quote row a scan that took \" for the
    // end of the string would count 1000 open brackets and refuse a valid text.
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
    // Blanks alone are no valid JSON either, so the message is checked to tell the size refusal
    // from a parse error.
    const std::string text(kMaxJsonBytes + 1, ' ');
    std::string error;
    EXPECT_FALSE(parseJson(text, error));
    EXPECT_NE(error.find("larger than 64 MiB"), std::string::npos) << error;
}

TEST(JsonTextTest, PreviewIsTheCompactJsonCutTo40BytesOnACharacterBoundary) {
    // The 40 bytes include the dots: 37 brackets + 3, or a quote + 18 characters of 2 bytes + 3.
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
    // Keeps the end instead of the start, where a path is most telling: 3 dots + 12 + 5 bytes make
    // the limit of 20.
    EXPECT_EQ(textEndPreview("a/b/c/" + std::string(200, 'x') + "/last", 20), "..." + std::string(12, 'x') + "/last");
}

class SceneLimitsTest : public ::testing::Test {
protected:
    SceneLimitsTest() : world(registry) { registerTestTypes(registry); }

    std::optional<std::string> load(const std::string& json) {
        SceneLoader loader(world, files.folder() + "/prefabs");
        // Starts from an empty scene, so objects left from an earlier load cannot hide what this
        // one did.
        scene = LoadedScene{};
        // Nothing is written to disk; "level.json" is the name that messages begin with.
        return loader.loadText(json, "level.json", scene);
    }

    TypeRegistry registry;
    World world;
    SceneFiles files;
    // Holds the loaded objects, so it is declared after the world and destroyed before it.
    LoadedScene scene;
};

TEST_F(SceneLimitsTest, DeepOrWideValuesAreRefusedWithAShortMessage) {
    struct Case {
        const char* why;
        std::string json;
        std::vector<std::string> mustName;
    };
    // Left open inside the component: a row adds one field and closes everything with "}]}]}".
    const std::string component = R"({"objects": [{"name": "a", "components": [{"type": "Recorder", )";
    // The field nested 500 deep sits inside 5 levels of scene, 505 in all, so it passes the JSON
    // limit of 512 and is refused by the field's own type check. Each parent object takes two JSON
    // levels, so a chain of 101 objects needs only 203 and meets the object limit first, while
    // 100,000 generations are stopped by the JSON limit.
    const Case cases[] = {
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
    for (const Case& c : cases) {
        const auto error = load(c.json);
        ASSERT_TRUE(error) << c.why;
        for (const std::string& piece : c.mustName)
            EXPECT_NE(error->find(piece), std::string::npos) << c.why << ": " << error->substr(0, 500);
        // Long names are cut as well as values: a field name keeps its start, an object path its
        // end.
        EXPECT_LT(error->size(), kShortMessage) << c.why;
        // A refused load leaves no half-built objects in the scene.
        EXPECT_TRUE(scene.objects.empty()) << c.why;
    }
}

TEST_F(SceneLimitsTest, ObjectsAtTheDepthLimitLoadAndAFaultThereNamesTheEndOfItsPath) {
    ASSERT_FALSE(load(objectChain(kMaxObjectDepth, "n")));
    ASSERT_EQ(scene.objects.size(), static_cast<std::size_t>(kMaxObjectDepth));
    // In a single chain parents come before their children, so the last object is the deepest one.
    const Object* deepest = scene.objects.back().get();
    EXPECT_EQ(deepest->path(), repeated("n/", kMaxObjectDepth - 1) + "n");

    const std::string name(30, 'q');
    const auto error = load(objectChain(kMaxObjectDepth, name, R"(, "scale": [1])"));
    ASSERT_TRUE(error);
    // The path is cut to 120 bytes from its end: 3 dots, the last 24 bytes of one name, then three
    // times a slash and a name of 30, so 3 + 24 + 93 = 120.
    EXPECT_NE(error->find("\"..." + name.substr(6) + "/" + name + "/" + name + "/" + name + "\": \"scale\""),
              std::string::npos)
        << *error;
}

TEST_F(SceneLimitsTest, WideScenesLoad) {
    std::string objects;
    // All 20,000 objects have a child with the same name, so "./k" is right only if it is resolved
    // from the object that holds the reference. The check below takes the last one.
    for (int i = 0; i < 20'000; ++i)
        objects += (i ? "," : "") + std::string(R"({"name": "o)") + std::to_string(i) +
                   R"(", "components": [{"type": "Recorder", "target": "./k"}], "children": [{"name": "k"}]})";
    ASSERT_FALSE(load(R"({"objects": [)" + objects + "]}"));
    EXPECT_EQ(scene.roots.size(), 20'000u);
    EXPECT_EQ(scene.roots.back()->getComponent<Recorder>()->target.get(), scene.roots.back()->child(0));
}

TEST_F(SceneLimitsTest, AFolderGivenAsASceneFileCannotBeRead) {
    const std::string folder = files.folder() + "/levels.json";
    // The folder has the name of a scene file. On Linux a directory can be opened for reading and
    // fails only at the read, so a check on opening alone would not notice it.
    std::filesystem::create_directories(folder);
    SceneLoader loader(world, files.folder());
    const auto error = loader.loadFile(folder, scene);
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, folder + ": cannot read the file");
    std::string catalogError;
    // The catalog reads its file by its own entry point and has to refuse the folder as well.
    EXPECT_FALSE(SceneCatalog::load(folder, catalogError));
    EXPECT_NE(catalogError.find("cannot read"), std::string::npos) << catalogError;
}

}  // namespace
}  // namespace engine::test
