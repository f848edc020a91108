#include <gtest/gtest.h>

#include <limits>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "monetisation/GoogleAdMobController.h"
#include "monetisation/MonetisationServices.h"
#include "monetisation/MonetisationTypes.h"
#include "monetisation/UmpConsentForm.h"
#include "platform/ads/QueuedAdDelivery.h"
#include "platform/ads/SimulatedAdNetwork.h"
#include "platform/core/Log.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/settings/MemorySettingsStore.h"
#include "race/AudioManager.h"
#include "race/RaceTypes.h"
#include "race/canvasmanager.h"
#include "race/gamemanager.h"
#include "race/levelloader.h"

namespace race {
namespace {

// The boot scene: the ad controller, the integration it reports to, the audio
// object and the loader.
constexpr const char* kBoot = R"({"name": "Boot", "objects": [
    {"name": "AdMob", "components": [{"type": "GoogleAdMobController", "apiData": "apidata"}]},
    {"name": "Integration", "components": [{"type": "Integration", "apiData": "apidata"}]},
    {"name": "Audio", "components": [{"type": "AudioManager"}]},
    {"name": "Loader", "components": [{"type": "levelloader"}]}
]})";

// A level: the session, the player and three AI runners, a progress meter
// each, the panels, and an audio object of its own (which must give way).
constexpr const char* kLevel = R"({"name": "Level", "objects": [
    {"name": "GameManager", "components": [{"type": "gamemanager"}]},
    {"name": "partcipants", "children": [
        {"name": "Player", "tag": "Player"}, {"name": "AI1", "tag": "AI"},
        {"name": "AI2", "tag": "AI"}, {"name": "AI3", "tag": "AI"}]},
    {"name": "Audio", "components": [{"type": "AudioManager"}]},
    {"name": "Canvas", "components": [{"type": "canvasmanager", "menuPanel": "Canvas/MenuPanel",
        "uIPanel": "Canvas/UIPanel", "winPanel": "Canvas/WinPanel", "failPanel": "Canvas/FailPanel"}],
     "children": [
        {"name": "MenuPanel"},
        {"name": "UIPanel", "active": false, "children": [{"name": "Meters", "children": [
            {"name": "Meter0"}, {"name": "Meter1"}, {"name": "Meter2"}, {"name": "Meter3"}]}]},
        {"name": "WinPanel"}, {"name": "FailPanel"}]}
]})";

/// A build of the boot scene and two level scenes with the consent scene
/// after them, on a simulated ad network that fills every request at the
/// next frame. The settings store lives across the test like the device's.
class Navigation : public ::testing::Test {
protected:
    Navigation() : folder(makeFolder()), world(registry()) {
        gamemanager::resetRoundState();
        record->isAdEnabled = true;
        record->interstitialAndroidAdID = "inter-unit";
        services.library().add("apidata", record);
        world.setService<engine::SettingsStore>(&store);
        world.setService<engine::AdSdk>(&network);
        engine::SceneCatalog catalog;
        catalog.add("Boot", write("boot.json", kBoot));
        catalog.add("Level1", write("level.json", kLevel));
        catalog.add("Level2", (folder / "level.json").string());
        catalog.add("GoogleUmpScene", write("consent.json", R"({"name": "GoogleUmpScene", "objects": [
            {"name": "Form", "components": [{"type": "UmpConsentForm"}]}]})"));
        catalog.setPrefabFolder(folder.string());
        world.setCatalog(catalog);
    }
    ~Navigation() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    static const engine::TypeRegistry& registry() {
        static const engine::TypeRegistry types = [] {
            engine::TypeRegistry r;
            registerRaceTypes(r);
            monetisation::registerMonetisationTypes(r);
            return r;
        }();
        return types;
    }
    static std::filesystem::path makeFolder() {
        auto path = std::filesystem::temp_directory_path() / ("navigation-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(path);
        return path;
    }
    std::string write(const std::string& name, const std::string& text) {
        const auto path = folder / name;
        std::ofstream(path) << text;
        return path.string();
    }

    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) world.step(0.02f);
    }
    /// The app starts: the boot scene, then the level it opens.
    void boot() {
        const auto error = world.openScene(0);
        ASSERT_FALSE(error) << *error;
        step(2);
        ASSERT_TRUE(canvasmanager::Instance);
    }
    /// The user closes the interstitial; its callback loads after that frame.
    void closeInterstitial() {
        ASSERT_TRUE(network.closeAd());
        step();
    }
    void expectRoundState(bool repeat, int killed, int marked) {
        EXPECT_EQ(gamemanager::levelRepeat, repeat);
        EXPECT_EQ(gamemanager::killedno, killed);
        EXPECT_EQ(gamemanager::destroyObject, marked);
    }
    canvasmanager& hud() { return *canvasmanager::Instance; }
    [[nodiscard]] bool menuShown() const { return world.find("Canvas/MenuPanel") != nullptr; }
    [[nodiscard]] std::size_t runners() const { return world.find("partcipants")->childCount(); }
    void noFill() {
        auto settings = network.settings();
        settings.fill = false;
        network.setSettings(settings);
    }

    std::filesystem::path folder;
    engine::World world;
    engine::MemorySettingsStore store;
    std::shared_ptr<monetisation::APIData> record = std::make_shared<monetisation::APIData>();
    monetisation::MonetisationServices services{world, {}};
    engine::SimulatedAdNetwork network{world.mainThread(),
                                       std::make_unique<engine::QueuedAdDelivery>(world.mainThread())};
    engine::LogCapture log;
};

TEST_F(Navigation, OneLevelIsWonInTwoRoundsAndNextLevelAdvancesOnlyAfterTheSecond) {
    // 1: the level opens afresh with its menu.
    boot();
    EXPECT_EQ(world.activeSceneIndex(), 1);
    EXPECT_TRUE(menuShown());
    expectRoundState(false, 0, 0);
    // 2: start; 3: the player qualifies and the last-ranked runner, child 3, is marked out.
    gamemanager::Instance->StartGameMethod();
    expectRoundState(true, 0, 0);
    gamemanager::destroyObject = 3;
    // 4: next on the win panel: no advance; the interstitial shows; its close reloads the level.
    canvasmanager* firstRound = &hud();
    hud().NextLevel();
    EXPECT_FALSE(store.hasKey("Levels"));
    expectRoundState(true, 0, 3);
    step();
    EXPECT_EQ(network.adOnScreen(), engine::AdFormat::Interstitial);
    EXPECT_EQ(canvasmanager::Instance.get(), firstRound);  // nothing loads while it shows
    closeInterstitial();
    // 5: a repeated round: child 1 is an AI runner, so killedno is 1; child 3 and its meter are gone.
    EXPECT_EQ(world.activeSceneIndex(), 1);
    EXPECT_NE(canvasmanager::Instance.get(), firstRound);
    expectRoundState(true, 1, 3);
    EXPECT_EQ(runners(), 3u);
    EXPECT_EQ(world.find("AI3"), nullptr);
    EXPECT_FALSE(menuShown());
    // 6: the player qualifies again; child 2 is marked out.
    gamemanager::destroyObject = 2;
    // 7: next: the level advances by one, is stored, and the round state is cleared.
    step();  // the next interstitial has loaded
    hud().NextLevel();
    EXPECT_EQ(hud().levelNo, 2);
    EXPECT_EQ(store.getInt("Levels", 0), 2);
    expectRoundState(false, 0, 2);
    step();
    closeInterstitial();
    // 8: the next level opens afresh with its menu.
    EXPECT_EQ(world.activeSceneIndex(), 2);
    EXPECT_EQ(hud().levelNo, 2);
    EXPECT_TRUE(menuShown());
    expectRoundState(false, 0, 2);
    EXPECT_EQ(runners(), 4u);
    EXPECT_EQ(store.getInt("SessionsPlayed", 0), 2);  // every press counts a session
    EXPECT_EQ(store.getInt("AdClose", 0), 2);
}

TEST_F(Navigation, WithNoInterstitialReadyTheLoadFollowsThatFrameAndSeesTheChangesMadeAfterTheRequest) {
    noFill();
    boot();
    gamemanager::Instance->StartGameMethod();
    gamemanager::killedno = 2;
    gamemanager* before = gamemanager::Instance.get();
    hud().MenuRetryMethod();
    EXPECT_TRUE(world.loadPending());
    EXPECT_TRUE(before->gameStart);
    expectRoundState(false, 0, 0);
    step();
    EXPECT_NE(gamemanager::Instance.get(), before);
    EXPECT_TRUE(menuShown());  // afresh, with the menu
    expectRoundState(false, 0, 0);
}

TEST_F(Navigation, ASecondNextPressBeforeTheLoadAdvancesNoFurther) {
    noFill();
    boot();
    gamemanager::levelRepeat = true;
    gamemanager::killedno = 1;
    hud().NextLevel();
    hud().NextLevel();
    EXPECT_EQ(hud().levelNo, 2);
    EXPECT_EQ(store.getInt("Levels", 0), 2);
    EXPECT_EQ(store.getInt("SessionsPlayed", 0), 2);
    step();
    EXPECT_EQ(world.activeSceneIndex(), 2);
}

TEST_F(Navigation, ASessionCountStoredAtTheLargestIntStaysThere) {
    noFill();
    boot();
    store.setInt("SessionsPlayed", std::numeric_limits<int>::max());
    hud().NextLevel();
    EXPECT_EQ(store.getInt("SessionsPlayed", 0), std::numeric_limits<int>::max());
}

TEST_F(Navigation, RetriesPastTheSecondRoundNeverAdvanceUntilAMenuRetryClearsTheRound) {
    noFill();
    boot();
    gamemanager::Instance->StartGameMethod();
    gamemanager::destroyObject = 3;
    hud().NextLevel();  // after the first won round: the repeated round
    step();
    expectRoundState(true, 1, 3);
    gamemanager::destroyObject = 0;  // nobody marked out in this one
    hud().RetryMethod();              // the round state is left alone ...
    expectRoundState(true, 1, 0);
    step();
    expectRoundState(true, 2, 0);  // ... and the reload counts another repeated round
    for (int press = 0; press < 2; ++press) {
        hud().NextLevel();
        step();
    }
    EXPECT_FALSE(store.hasKey("Levels"));
    EXPECT_EQ(world.activeSceneIndex(), 1);
    expectRoundState(true, 4, 0);
    hud().MenuRetryMethod();
    step();
    expectRoundState(false, 0, 0);
    EXPECT_TRUE(menuShown());
}

TEST_F(Navigation, TheBootOpensTheStoredLevelAndLevelsPastTheLastSceneStartOverFromTheFirst) {
    const struct {
        int stored;  // 0: nothing stored (first launch)
        int scene;
        int levelNo;
    } launches[] = {{0, 1, 1}, {2, 2, 2}, {3, 1, 3}, {4, 2, 4}, {-5, 1, 1}};
    for (const auto& launch : launches) {
        SCOPED_TRACE(launch.stored);
        store.deleteKey("Levels");
        if (launch.stored != 0) store.setInt("Levels", launch.stored);
        boot();
        EXPECT_EQ(world.activeSceneIndex(), launch.scene);
        EXPECT_EQ(hud().levelNo, launch.levelNo);
    }
    // An advance from the last level scene plays the next number on the first.
    store.setInt("Levels", 2);
    boot();
    gamemanager::levelRepeat = true;
    gamemanager::killedno = 1;
    step();
    hud().NextLevel();
    closeInterstitial();
    EXPECT_EQ(store.getInt("Levels", 0), 3);
    EXPECT_EQ(world.activeSceneIndex(), 1);
    EXPECT_EQ(hud().levelNo, 3);
}

TEST_F(Navigation, TheAudioObjectOfTheBootOutlivesEveryLoadAndLaterCopiesGiveWay) {
    boot();
    AudioManager* first = AudioManager::Instance.get();
    ASSERT_NE(first, nullptr);
    hud().RetryMethod();
    step();
    closeInterstitial();
    EXPECT_EQ(AudioManager::Instance.get(), first);
    EXPECT_EQ(world.findComponents<AudioManager>().size(), 1u);
}

TEST_F(Navigation, TheConsentSceneLeadsBackIntoTheStoredLevel) {
    store.setInt("Levels", 2);
    boot();
    monetisation::GoogleAdMobController::AdmobManager->LoadUmpScene();
    step();
    ASSERT_EQ(world.activeSceneName(), "GoogleUmpScene");
    world.findComponent<monetisation::UmpConsentForm>()->Continue();
    step(2);  // the boot scene, then the level its loader opens
    EXPECT_EQ(world.activeSceneIndex(), 2);
    EXPECT_EQ(world.findComponents<monetisation::GoogleAdMobController>().size(), 1u);
}

TEST_F(Navigation, PastTheLastLevelTheLevelsThatAreNoTutorialsStartOver) {
    engine::SceneCatalog catalog;
    catalog.add("Boot", (folder / "boot.json").string());
    catalog.add("Level1", (folder / "level.json").string(), true);
    catalog.add("Level2", (folder / "level.json").string());
    catalog.add("Level3", (folder / "level.json").string());
    catalog.add("GoogleUmpScene", (folder / "consent.json").string());
    world.setCatalog(catalog);
    noFill();
    store.setInt("Levels", 3);
    boot();
    // Each advance from a won repeated round: level 4 plays on scene 2, the
    // first that is no tutorial, and the number keeps counting.
    for (const auto& [level, scene] : {std::pair{3, 3}, {4, 2}, {5, 3}, {6, 2}}) {
        SCOPED_TRACE(level);
        EXPECT_EQ(world.activeSceneIndex(), scene);
        EXPECT_EQ(hud().levelNo, level);
        gamemanager::levelRepeat = true;
        gamemanager::killedno = 1;
        hud().NextLevel();
        step();
        EXPECT_EQ(store.getInt("Levels", 0), level + 1);
    }
    // The app started again opens the stored level on its scene.
    boot();
    EXPECT_EQ(world.activeSceneIndex(), 3);
    EXPECT_EQ(hud().levelNo, 7);
}

TEST(LevelScenes, CountTheLevelsAfterTheBootSceneAndMapNumbersOntoThem) {
    engine::SceneCatalog catalog;
    for (const char* name : {"Boot", "Level1", "Level2", "Level3", "GoogleUmpScene"}) catalog.add(name, "x.json");
    EXPECT_EQ(levelSceneCount(catalog), 3);
    EXPECT_EQ(levelScenes(catalog).replayed, (std::vector<int>{1, 2, 3}));  // no marks: every level again

    // Level scenes 1..count, then the replayed ones in turn.
    const struct {
        std::vector<int> replayed;
        int count;
        int number;
        int scene;
    } cases[] = {
        {{1, 2, 3}, 3, 1, 1}, {{1, 2, 3}, 3, 3, 3}, {{1, 2, 3}, 3, 4, 1}, {{1, 2, 3}, 3, 8, 2},
        {{1, 2, 3}, 3, 0, 1}, {{1, 2, 3}, 3, -2, 1}, {{}, 0, 7, 7},
        // Tutorials 1 and 2 of twelve: 13 starts over at 3, 22 is 12, 23 is 3 again.
        {{3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 12, 2, 2}, {{3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 12, 12, 12},
        {{3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 12, 13, 3}, {{3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 12, 22, 12},
        {{3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 12, 23, 3},
        {{3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 12, std::numeric_limits<int>::max(), 3 + (std::numeric_limits<int>::max() - 13) % 10},
        // A tutorial among later levels is skipped too.
        {{1, 3}, 3, 4, 1}, {{1, 3}, 3, 5, 3}, {{1, 3}, 3, 6, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(levelSceneFor(c.number, LevelScenes{c.count, c.replayed}), c.scene) << c.count << " " << c.number;

    // The marks come from the catalog; a build of tutorials only replays them all.
    engine::SceneCatalog marked;
    marked.add("Boot", "x.json");
    for (const char* name : {"Level1", "Level2"}) marked.add(name, "x.json", true);
    marked.add("Level3", "x.json");
    EXPECT_EQ(levelScenes(marked).replayed, std::vector<int>{3});
    engine::SceneCatalog tutorials;
    tutorials.add("Boot", "x.json");
    for (const char* name : {"Level1", "Level2"}) tutorials.add(name, "x.json", true);
    EXPECT_EQ(levelScenes(tutorials).replayed, (std::vector<int>{1, 2}));
}

}  // namespace
}  // namespace race
