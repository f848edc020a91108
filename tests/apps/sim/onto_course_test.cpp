#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <glm/gtc/constants.hpp>

#include "apps/sim/session/GameSession.h"
#include "apps/sim/session/LevelEdit.h"
#include "platform/core/JsonText.h"
#include "platform/core/SceneCatalog.h"
#include "platform/core/SceneLoader.h"

namespace race_app {
namespace {

namespace fs = std::filesystem;
const std::string kLevels = std::string(RACE_SOURCE_DIR) + "/levels";
const std::string kRace = std::string(RACE_BINARY_DIR) + "/apps/sim/race";

/// A copy of the shipped levels folder, removed afterwards.
class LevelsCopy : public ::testing::Test {
protected:
    LevelsCopy() {
        folder_ = fs::temp_directory_path() / ("race-onto-course-" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::copy(kLevels, folder_, fs::copy_options::recursive);
    }
    ~LevelsCopy() override { fs::remove_all(folder_); }

    [[nodiscard]] std::string path(const std::string& name) const { return (folder_ / name).string(); }

    /// `race edit FILE --onto-course --out OUT`: its exit code and messages.
    static int ontoCourse(const std::string& file, const std::string& out, std::string& said) {
        std::ostringstream text;
        const int code = runLevelEdit({file, "--onto-course", "--out", out}, text, text);
        said = text.str();
        return code;
    }
    /// The level's objects as the game loads them.
    static engine::LoadedScene load(GameSession& session, const std::string& file) {
        engine::LoadedScene scene;
        engine::SceneLoader loader(session.world(), prefabFolderOf(file));
        const auto error = loader.loadFile(file, scene);
        EXPECT_EQ(error, std::nullopt) << file;
        return scene;
    }

private:
    fs::path folder_;
};

engine::Json readJson(const std::string& file) {
    std::string error;
    return engine::parseJson(engine::readTextFile(file).value_or(""), error).value_or(engine::Json());
}

std::string runCommand(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    std::array<char, 4096> buffer{};
    std::size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), got);
    ::pclose(pipe);
    return out;
}

/// Every object of two loads, side by side, stands alike (within 1e-4 m).
void expectSamePoses(const engine::Object& a, const engine::Object& b, const std::string& file) {
    ASSERT_EQ(a.path(), b.path()) << file;
    EXPECT_LT(glm::length(a.position() - b.position()), 1e-4f) << file << ": " << a.path();
    EXPECT_LT(glm::length(a.rotation() * glm::vec3(1, 0, 1) - b.rotation() * glm::vec3(1, 0, 1)), 1e-4f)
        << file << ": " << a.path();
    ASSERT_EQ(a.childCount(), b.childCount()) << file << ": " << a.path();
    for (std::size_t i = 0; i < a.childCount(); ++i) expectSamePoses(*a.child(i), *b.child(i), file);
}

/// A level in world coordinates: 30 m straight, a left and a right bend of
/// radius 20 (an S that ends 40 m to the left, heading +Z again), 40 m.
constexpr const char* kWorldLevel = R"({"name": "Onto", "objects": [
    {"prefab": "race_session", "with": {"respawnPos": [0.1, 0.5]}},
    {"prefab": "race_course", "with": {
        "sections": [{"kind": "straight", "length": 30}, {"name": "bend", "kind": "left", "angle": 90, "radius": 20},
                     {"kind": "right", "angle": 90, "radius": 20}, {"kind": "straight", "length": 40}],
        "events": [{"call": ["RandomStop"], "near": [0, 0, 20]}]}},
    {"prefab": "race_field", "with": {"runners": 4}},
    {"prefab": "crown"}, {"prefab": "main_camera"}, {"prefab": "race_camera"}, {"prefab": "push_arena"},
    {"name": "1", "prefab": "punch", "position": [-6, 1, 20]},
    {"name": "Post", "position": [-5.857864, 0, 44.142136], "rotation": [0, 30, 0]},
    {"name": "2", "tag": "enemy", "position": [-40, 0, 90]},
    {"name": "Stand", "position": [30, 0, 50]},
    {"prefab": "race_hud"}]})";

TEST_F(LevelsCopy, WhatStandsOnTheCourseIsPlacedAlongItAndTheRestKeepsItsWorldPoint) {
    const std::string file = path("onto.json");
    std::ofstream(file) << kWorldLevel;
    std::string said;
    ASSERT_EQ(ontoCourse(file, file, said), 0) << said;
    EXPECT_NE(said.find("3 objects, 2 respawn points, 1 course events"), std::string::npos) << said;
    const engine::Json level = readJson(file);
    const engine::Json& objects = level["objects"];
    auto onCourse = [&](std::size_t entry) { return objects[entry]["components"].back(); };

    // The punch: 20 m into the first section, 6 m left of the line, 1 m up.
    EXPECT_FALSE(objects[7].contains("position"));
    EXPECT_EQ(onCourse(7), engine::Json::parse(R"({"type": "OnCourse", "section": 1, "metres": 20, "lane": -6, "height": 1})"));
    // The post, halfway round the named bend (heading 45 degrees left there),
    // keeps its world yaw of 30 degrees as 75 in the course's turned frame.
    EXPECT_EQ(onCourse(8)["section"], "bend");
    EXPECT_NEAR(onCourse(8)["metres"].get<double>(), 20 * glm::quarter_pi<double>(), 0.05);
    EXPECT_NEAR(objects[8]["rotation"][1].get<double>(), 75.0, 0.2);
    // Sections start where the line (through points every 5 m) passes their
    // start: after a bend, to a millimetre or so.
    EXPECT_EQ(onCourse(9)["section"], 4);
    EXPECT_NEAR(onCourse(9)["metres"].get<double>(), 20.0, 0.01);
    // The stand beside the course keeps its world point.
    EXPECT_EQ(objects[10]["position"], engine::Json::parse("[30, 0, 50]"));
    EXPECT_FALSE(objects[10].contains("components"));

    // Respawn points count back from their obstacles; the event moved into its section.
    const engine::Json& respawn = objects[0]["with"]["respawnPos"];
    ASSERT_EQ(respawn.size(), 2u);
    EXPECT_EQ(respawn[0]["before"], 1);
    EXPECT_EQ(respawn[1]["before"], 2);
    const engine::Json& course = objects[1]["with"];
    EXPECT_FALSE(course.contains("events"));
    ASSERT_TRUE(course["sections"][0].contains("events"));
    EXPECT_NEAR(course["sections"][0]["events"][0]["metres"].get<double>(), 20.0, 1e-3);

    // Loaded again, the respawn points sit where the fractions put them.
    GameSession session({});
    ASSERT_EQ(session.loadGameData(path("")), std::nullopt);
    std::ofstream(path("world.json")) << kWorldLevel;
    const engine::LoadedScene before = load(session, path("world.json"));
    const engine::LoadedScene after = load(session, file);
    for (std::size_t i = 0; i < before.roots.size(); ++i) expectSamePoses(*before.roots[i], *after.roots[i], file);
}

// Every shipped level, converted: the same poses, and the same rounds.
TEST_F(LevelsCopy, EveryShippedLevelPlacedAlongItsCourseLoadsAndPlaysAsBefore) {
    GameSession session({});
    ASSERT_EQ(session.loadGameData(kLevels), std::nullopt);
    for (int n = 1; n <= 12; ++n) {
        const std::string name = "level" + std::to_string(n) + ".json";
        std::string said;
        ASSERT_EQ(ontoCourse(path(name), path(name), said), 0) << name << ": " << said;
        const engine::LoadedScene before = load(session, kLevels + "/" + name);
        const engine::LoadedScene after = load(session, path(name));
        ASSERT_EQ(before.roots.size(), after.roots.size()) << name;
        for (std::size_t i = 0; i < before.roots.size(); ++i) expectSamePoses(*before.roots[i], *after.roots[i], name);
        // Nothing of it stands at a world point on the course any more: it
        // is placed by metres (an OnCourse component, or an obstacle prefab's
        // place).
        const std::string text = engine::readTextFile(path(name)).value();
        EXPECT_NE(text.find("\"metres\""), std::string::npos) << name;
        EXPECT_EQ(text.find("\"near\""), std::string::npos) << name;
        for (const char* seed : {"1", "2"}) {
            const std::string args = " --level " + std::to_string(n) + " --bot --seed " + seed + " --report json 2>&1";
            const std::string original = runCommand(kRace + " play '" + kLevels + "'" + args);
            const std::string placed = runCommand(kRace + " play '" + path("") + "'" + args);
            EXPECT_NE(original.find("\"outcome\""), std::string::npos) << name;
            EXPECT_EQ(original, placed) << name << ", seed " << seed;
        }
    }
}

// The editor writes a placed level back as written, and an edit of a place
// or of a prefab's parameter where the level gives it.
TEST_F(LevelsCopy, AnEditOfAPlacedLevelChangesOnlyWhatItSets) {
    const std::string fixture = std::string(RACE_SOURCE_DIR) + "/tests/race/fixtures/placed/placed.json";
    const std::string original = engine::readTextFile(fixture).value();
    struct Case {
        std::vector<std::string> commands;
        std::string written;  ///< what the edit changes in the file ("" for nothing)
        std::string instead;
    };
    const std::string shuttle = R"({"prefab": "shuttle", "with": {"number": 1, "section": "run", "metres": 15, "speed": 5}})";
    const Case cases[] = {
        {{}, "", ""},
        {{"--object", "Shuttle1/1", "stickObs.moveSpeed=6"}, shuttle,
         R"({"prefab": "shuttle", "with": {"number": 1, "section": "run", "metres": 15, "speed": 6}})"},
        {{"--object", "Shuttle1", "OnCourse.metres=20"}, shuttle,
         R"({"prefab": "shuttle", "with": {"number": 1, "section": "run", "metres": 20, "speed": 5}})"},
        {{"--object", "GameManager", "gamemanager.respawnPos/1/metres=14"}, R"({"before": 2, "metres": 12})",
         R"({"before": 2, "metres": 14})"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {fixture, "--out", path("edited.json")};
        args.insert(args.end(), c.commands.begin(), c.commands.end());
        std::ostringstream out;
        ASSERT_EQ(runLevelEdit(args, out, out), 0) << out.str();
        std::string expected = original;
        if (!c.written.empty()) expected.replace(expected.find(c.written), c.written.size(), c.instead);
        EXPECT_EQ(engine::readTextFile(path("edited.json")).value(), expected) << (c.commands.empty() ? "" : c.commands.back());
    }
    std::ostringstream out;
    EXPECT_EQ(runLevelEdit({fixture, "--out", path("edited.json"), "--object", "Shuttle1", "position=0,0,50"}, out, out), 2);
    EXPECT_NE(out.str().find("object \"Shuttle1\", component \"OnCourse\", field \"position\""), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("leave out its \"position\""), std::string::npos) << out.str();
}

}  // namespace
}  // namespace race_app
