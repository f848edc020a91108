/*
 * Checks how zenith and horizon colours are taken from a material library, and that a default
 * SkyColors fills in whatever the library lacks. Small JSON texts cover the single cases; then the
 * materials file under kLevels and the levels themselves are loaded. The levels run in one
 * session, in order, because its material library carries over from scene to scene.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "apps/sim/session/GameSession.h"
#include "apps/web/SkyColors.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/render/MaterialLibrary.h"
#include "race/gamemanager.h"

namespace race_web {
namespace {

const std::string kLevels = std::string(RACE_SOURCE_DIR) + "/levels";

/// Equal to the 1/255 steps that a theme's hexadecimal colours come in.
void expectNear(glm::vec3 actual, glm::vec3 expected, const std::string& what) {
    // Half a step plus a little rounding is about 0.0021, while a full step is about 0.0039, so a
    // channel that is one step off still fails.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], 0.5f / 255.0f + 1e-4f) << what << " [" << i << "]";
}

TEST(SkyColors, TheSkyMaterialGivesZenithAndHorizonAndWhatItLacksKeepsTheClearDay) {
    const SkyColors day;
    const glm::vec3 red{1, 0, 0}, green{0, 1, 0};
    struct Case {
        const char* name;
        std::optional<std::string> materials;  ///< no library at all when empty
        glm::vec3 zenith;
        glm::vec3 horizon;
    };
    // Each colour falls back by itself: with just _TopColor the zenith is red and the horizon
    // stays the default. A plain "color" counts for neither, and the alpha of 0.5 is ignored.
    const std::vector<Case> cases{
        {"no library", std::nullopt, day.zenith, day.horizon},
        {"no Sky", R"({"materials": [{"name": "Ground", "colors": {"_TopColor": [1, 0, 0, 1]}}]})", day.zenith,
         day.horizon},
        {"Sky without colours", R"({"materials": [{"name": "Sky", "color": [1, 0, 0, 1]}]})", day.zenith, day.horizon},
        {"top only", R"({"materials": [{"name": "Sky", "colors": {"_TopColor": [1, 0, 0, 1]}}]})", red, day.horizon},
        {"bottom only", R"({"materials": [{"name": "Sky", "colors": {"_BottomColor": [0, 1, 0, 0.5]}}]})", day.zenith,
         green},
        {"both", R"({"materials": [{"name": "Sky", "colors": {"_TopColor": [1, 0, 0, 1], "_BottomColor": [0, 1, 0, 1]}}]})",
         red, green},
    };
    for (const Case& c : cases) {
        // A fresh library for each case, so that no Sky is left over from the case before.
        engine::MaterialLibrary library;
        if (c.materials) {
            const auto error = library.loadText(*c.materials, "materials.json");
            ASSERT_FALSE(error) << c.name << ": " << *error;
        }
        const SkyColors sky = skyColorsOf(c.materials ? &library : nullptr);
        expectNear(sky.zenith, c.zenith, std::string(c.name) + " zenith");
        expectNear(sky.horizon, c.horizon, std::string(c.name) + " horizon");
    }
}

TEST(SkyColors, BelowTheHorizonIsDarkerThanTheHorizon) {
    for (const SkyColors sky : {SkyColors{}, SkyColors{{0.03f, 0.04f, 0.12f}, {0.16f, 0.2f, 0.4f}},
                                SkyColors{{1, 1, 1}, {1, 1, 1}}}) {
        const glm::vec3 below = sky.below();
        // Strictly less on each channel, so a horizon with a channel at 0 would need a negative
        // colour to pass.
        for (int i = 0; i < 3; ++i) EXPECT_LT(below[i], sky.horizon[i]);
    }
}

TEST(SkyColors, TheGamesMaterialsAreTheClearDayAndEveryLevelSetsASkyOfItsOwn) {
    engine::MaterialLibrary shipped;
    const auto error = shipped.loadFile(kLevels + "/materials.json");
    ASSERT_FALSE(error) << *error;
    // Without this the two checks below would also pass on a library with no Sky, through the
    // default colours.
    ASSERT_TRUE(shipped.contains("Sky"));
    const SkyColors day;
    expectNear(skyColorsOf(&shipped).zenith, day.zenith, "materials.json zenith");
    expectNear(skyColorsOf(&shipped).horizon, day.horizon, "materials.json horizon");

    // One session plays the levels in turn, as the game does: its material
    // library outlives each scene, so a level whose theme left the sky out
    // would show the sky of the level before it.
    engine::LogCapture quiet;
    race_app::GameSession session(race_app::SessionOptions{});
    std::vector<SkyColors> skies;
    for (int level = 1; level <= 12; ++level) {
        race::gamemanager::resetRoundState();
        // Level 1 opens through the session, which is given the levels' directory; later ones open
        // by number in the world that already exists.
        const auto opened = level == 1 ? session.open(kLevels, level) : session.world().openScene(level);
        ASSERT_FALSE(opened) << "level " << level << ": " << *opened;
        // A start theme is applied when the scene starts, which happens in the first step, so the
        // sky is read after it.
        session.world().step(1.0f / 60.0f);
        skies.push_back(skyColorsOf(&session.materials()));
    }
    expectNear(skies[0].zenith, day.zenith, "level 1 zenith");
    expectNear(skies[0].horizon, day.horizon, "level 1 horizon");
    // Compares all 66 pairs of the twelve levels; one differing channel is enough to tell two
    // horizons apart.
    for (std::size_t a = 0; a < skies.size(); ++a)
        for (std::size_t b = a + 1; b < skies.size(); ++b)
            EXPECT_NE(skies[a].horizon, skies[b].horizon) << "levels " << a + 1 << " and " << b + 1;
}

}  // namespace
}  // namespace race_web
