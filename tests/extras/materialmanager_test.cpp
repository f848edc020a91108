/*
 * Tests how theme entries in a scene file end up as colours on shared materials. The first tests
 * take the hex text conversion alone, in both directions. The rest write a small scene to a
 * temporary file, load it into a world that already knows the materials, fetch the manager from it
 * and read the colours back from the materials. Failures show up in two places: a bad scene is
 * refused when it loads, while bad colour text is logged when it is applied.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "apps/sim/session/GameTypes.h"
#include "extras/materialmanager.h"
#include "platform/core/Log.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/render/MaterialLibrary.h"

namespace extras {
namespace {

constexpr float k128 = 128.0f / 255.0f;  // 0.5019608

// Pairs are cut by position once the prefixes are out: "FF 800" splits into "FF", " 8" and "00",
// so green is 8 / 255. Alpha is read from exactly 8 characters; at other lengths it is 1.
TEST(HexColor, ReadsPairsAfterTakingOutPrefixesAndFailsOnAnythingElse) {
    const glm::vec4 orange(1.0f, k128, 0.0f, 1.0f);
    const struct {
        const char* text;
        std::optional<glm::vec4> color;  // nothing: the text must fail
    } cases[] = {
        {"#FF8000", orange},
        {"ff8000", orange},
        {"0xFF800080", glm::vec4(1.0f, k128, 0.0f, k128)},
        {"#FF80001", orange},     // 7 characters: no alpha
        {"FF8000FF00", orange},   // 10 characters: no alpha either
        {"FF#8000", orange},      // a # anywhere is taken out
        {"0xff0x8000", orange},   // every 0x, not only a leading one
        {"FF 800", glm::vec4(1.0f, 8.0f / 255.0f, 0.0f, 1.0f)},  // white space beside a digit
        {"00000000", glm::vec4(0.0f)},
        {"FF80", std::nullopt},       // fewer than six characters
        {"#0x#FF80", std::nullopt},   // fewer than six once the prefixes are out
        {"", std::nullopt},
        {"0XFF8000", std::nullopt},   // an upper-case X stays, and "0X" is no number
        {"GG8000", std::nullopt},
        {"FF80-1", std::nullopt},     // a sign is not allowed
        {"FF  00", std::nullopt},     // a pair of white space only
        {"FF8000Z0", std::nullopt},   // with exactly 8 characters the alpha pair counts
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = materialmanager::hexToColor(c.text);
        // Must end the test on a mismatch, since the colour is dereferenced below.
        ASSERT_EQ(parsed.color.has_value(), c.color.has_value()) << parsed.error;
        if (c.color) {
            EXPECT_EQ(*parsed.color, *c.color);
        } else {
            // The message has to quote the text as passed in, with its prefixes: "#0x#FF80", not
            // "FF80".
            EXPECT_NE(parsed.error.find(c.text), std::string::npos) << parsed.error;
        }
    }
}

// Small values keep their leading zero, 10 giving "0A", so that every colour is six characters
// long; 171 is 10 * 16 + 11, hence "AB".
TEST(HexColor, WritesThreeUpperCasePairsWithoutAlpha) {
    const struct {
        glm::u8vec4 color;
        const char* text;
    } cases[] = {
        {{255, 128, 0, 10}, "FF8000"},
        {{0, 0, 0, 255}, "000000"},
        {{10, 11, 171, 0}, "0A0BAB"},
    };
    for (const auto& c : cases) EXPECT_EQ(materialmanager::colorToHex(c.color), c.text);
    // Back again, the alpha that was not written reads as 1.
    EXPECT_EQ(materialmanager::hexToColor(materialmanager::colorToHex({255, 128, 0, 10})).color,
              glm::vec4(1.0f, k128, 0.0f, 1.0f));
}

class Theming : public ::testing::Test {
protected:
    Theming() : world(registry()) {
        // Entries name their material by text, and a name the library does not hold refuses the
        // scene, so both materials exist before any scene is opened.
        world.setService<engine::MaterialLibrary>(&library);
        track = library.getOrCreate("Track");
        wall = library.getOrCreate("Wall");
    }

    // Built once and kept for the whole run, so the registry outlives the world of every test.
    static const engine::TypeRegistry& registry() {
        static const engine::TypeRegistry types = [] {
            engine::TypeRegistry r;
            race_app::registerGameTypes(r);
            return r;
        }();
        return types;
    }

    /// A scene file of one object holding a theming behaviour with these entries.
    std::optional<std::string> openScene(const std::string& entries) {
        // The test's name keeps tests that run side by side off each other's file. A second call
        // in one test uses the same path again, which is why the file is removed after each load.
        const auto path = std::filesystem::temp_directory_path() /
                          ("theming-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                           "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".json");
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // the world reads the file.
        std::ofstream(path) << R"({"name": "Theme", "objects": [{"name": "Theme", "components": [)"
                            << R"({"type": "materialmanager", "materials": [)" << entries << "]}]}]}";
        auto error = world.openSceneFile(path.string());
        std::filesystem::remove(path);
        return error;
    }

    // Dereferences without a check, so call it only after openScene has returned nothing.
    materialmanager& manager() { return *world.find("Theme")->getComponent<materialmanager>(); }

    engine::World world;
    engine::MaterialLibrary library;
    std::shared_ptr<engine::Material> track;
    std::shared_ptr<engine::Material> wall;
    engine::LogCapture log;
};

TEST_F(Theming, EntriesColourTheirMaterialByNameAndTheFirstOfTwoNamesWins) {
    ASSERT_EQ(openScene(R"({"Name": "Night", "mat": "Track", "MaterialColor": "#FF8000",
                            "TopColor": "0x00FF0080", "BottomColor": "0000FF"},
                           {"Name": "Night", "mat": "Wall", "MaterialColor": "#FFFFFF"},
                           {"Name": "Bare", "MaterialColor": "#123456"})"),
              std::nullopt);
    materialmanager& theme = manager();
    // Each of the three calls sets one colour only; applying a whole theme by hand takes all of
    // them.
    theme.apply("Night");
    theme.applyTopColr("Night");
    theme.applyBotColr("Night");
    EXPECT_EQ(track->color(), glm::vec4(1.0f, k128, 0.0f, 1.0f));
    EXPECT_EQ(track->getColor("_TopColor"), glm::vec4(0.0f, 1.0f, 0.0f, k128));
    EXPECT_EQ(track->getColor("_BottomColor"), glm::vec4(0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_EQ(wall->color(), glm::vec4(1.0f));  // the second "Night" is never used

    // An equal revision covers all the material's colours at once. Both calls are also passed over
    // silently, as the empty log shows.
    const auto before = track->revision();
    theme.apply("night");  // names match exactly
    theme.apply("Bare");   // an entry without a material
    EXPECT_EQ(track->revision(), before);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(Theming, BadColourTextSetsNothingAndIsLogged) {
    // The scene still loads: colour text is not judged until it is applied.
    ASSERT_EQ(openScene(R"({"Name": "Broken", "mat": "Track", "MaterialColor": "0XFF8000",
                            "TopColor": "#FF80"})"),
              std::nullopt);
    track->setColor("_TopColor", glm::vec4(0.25f));
    const auto before = track->revision();
    manager().apply("Broken");
    manager().applyTopColr("Broken");
    manager().applyBotColr("Broken");  // empty text: fewer than six characters
    EXPECT_EQ(track->revision(), before);
    // One line for each call, in call order, so the first comes from apply.
    ASSERT_EQ(log.lines().size(), 3u);
    EXPECT_NE(log.lines()[0].find("0XFF8000"), std::string::npos);
}

TEST_F(Theming, SceneFilesNamingAnUnknownMaterialOrKeyAreRefused) {
    const auto unknownMaterial = openScene(R"({"Name": "A", "mat": "Lava"})");
    ASSERT_TRUE(unknownMaterial.has_value());
    EXPECT_NE(unknownMaterial->find("Lava"), std::string::npos);
    const auto unknownKey = openScene(R"({"Name": "A", "colour": "#FFFFFF"})");
    ASSERT_TRUE(unknownKey.has_value());
    EXPECT_NE(unknownKey->find("colour"), std::string::npos);
    // A key of any length is quoted cut short: the message stays readable.
    const std::string longKey(5000, 'k');
    // The key alone is 5000 characters, so a message under 400 can only hold a preview of it.
    const auto longUnknownKey = openScene("{\"Name\": \"A\", \"" + longKey + "\": 1}");
    ASSERT_TRUE(longUnknownKey.has_value());
    EXPECT_NE(longUnknownKey->find("kkkk..."), std::string::npos);
    EXPECT_LT(longUnknownKey->size(), 400u);
    EXPECT_TRUE(openScene(R"({"mat": "Track"})").has_value());  // no name
}

// The entries text closes the materials list itself and leaves the startTheme list open; the
// bracket that openScene adds closes that one instead.
TEST_F(Theming, TheStartThemeIsAppliedWholeWhenTheSceneStartsAndMustNameEntries) {
    // openScene puts the entries in; a start theme goes after them.
    ASSERT_EQ(openScene(R"({"Name": "Dusk", "mat": "Track", "MaterialColor": "#FF8000",
                            "TopColor": "#00FF00", "BottomColor": "#0000FF"},
                           {"Name": "DuskEdges", "mat": "Wall", "MaterialColor": "#000000",
                            "TopColor": "#000000", "BottomColor": "#000000"}],
                           "startTheme": ["Dusk", "DuskEdges")"),
              std::nullopt);
    EXPECT_EQ(track->color(), glm::vec4(1.0f));  // nothing before the scene starts
    // The first step starts the scene, and with it all three colours of both named entries are
    // set.
    world.step(1.0f / 60.0f);
    EXPECT_EQ(track->color(), glm::vec4(1.0f, k128, 0.0f, 1.0f));
    EXPECT_EQ(track->getColor("_TopColor"), glm::vec4(0.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_EQ(track->getColor("_BottomColor"), glm::vec4(0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_EQ(wall->getColor("_BottomColor"), glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));

    // No step is needed here: start theme names are checked against the entries while loading.
    const auto unknown = openScene(R"({"Name": "Dusk", "mat": "Track"}], "startTheme": ["Dawn")");
    ASSERT_TRUE(unknown.has_value());
    EXPECT_NE(unknown->find("Dawn"), std::string::npos);
}

TEST_F(Theming, TheFirstLiveManagerIsTheSingletonUntilItIsGone) {
    engine::Object& first = world.createObject("First");
    auto& one = first.addComponent<materialmanager>();
    auto& two = world.createObject("Second").addComponent<materialmanager>();
    EXPECT_EQ(materialmanager::Implement.get(), &one);
    // From here on the reference to the first manager is dead and must not be used.
    world.destroyImmediate(first);
    // The place does not pass to the second manager, though that one is still alive; it stays
    // empty until another manager is added.
    EXPECT_FALSE(materialmanager::Implement);
    auto& three = world.createObject("Third").addComponent<materialmanager>();
    EXPECT_EQ(materialmanager::Implement.get(), &three);
    EXPECT_TRUE(two.alive());
}

}  // namespace
}  // namespace extras
