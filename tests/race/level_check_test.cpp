#include <gtest/gtest.h>

#include <functional>

#include "apps/sim/session/GameSession.h"
#include "platform/core/JsonText.h"
#include "platform/core/SceneCatalog.h"
#include "platform/core/SceneLoader.h"
#include "race/RaceLevelCheck.h"

namespace race {
namespace {

using Json = nlohmann::json;

Json& objectNamed(Json& objects, const std::string& name) {
    for (Json& o : objects)
        if (o.value("name", "") == name) return o;
    throw std::runtime_error("no " + name);
}

struct LevelFault {
    const char* why;
    std::function<void(Json& objects)> spoil;
    std::vector<const char*> mustName;
};

TEST(RaceLevelCheck, FaultsTheRaceWouldTripOverAreReportedByFileAndObject) {
    const std::string path = std::string(RACE_SOURCE_DIR) + "/tests/race/fixtures/spine.json";
    std::string error;
    const auto original = engine::parseJson(*engine::readTextFile(path), error);
    ASSERT_TRUE(original) << error;

    const LevelFault cases[] = {
        {"sound level", [](Json&) {}, {}},
        {"no participants root", [](Json& o) { objectNamed(o, "partcipants")["name"] = "participants"; },
         {"\"partcipants\""}},
        {"a single runner",
         [](Json& o) {
             auto& runners = objectNamed(o, "partcipants")["children"];
             runners.erase(runners.begin() + 1, runners.end());
             auto& meters = objectNamed(o, "Canvas")["children"][0]["children"][0]["children"];
             meters.erase(meters.begin() + 1, meters.end());
         },
         {"\"partcipants\"", "at least two runners"}},
        {"player not first",
         [](Json& o) { objectNamed(o, "partcipants")["children"][0]["tag"] = "AI"; },
         {"partcipants/Player", "\"Player\""}},
        {"countdown image missing",
         [](Json& o) { objectNamed(o, "GameManager")["components"][0]["getSetGoImageList"][2] = nullptr; },
         {"\"GameManager\"", "countdown image 2"}},
        {"a meter too few",
         [](Json& o) {
             objectNamed(o, "Canvas")["children"][0]["children"][0]["children"].erase(2);
         },
         {"Canvas/UIPanel/Meters", "2 progress meters for 3 runners"}},
        {"meters in another order",
         [](Json& o) {
             auto& meters = objectNamed(o, "Canvas")["children"][0]["children"][0]["children"];
             std::swap(meters[1], meters[2]);
         },
         {"Meters/M2", "runner \"AI1\""}},
        {"obstacle without a number", [](Json& o) { objectNamed(o, "2")["name"] = "spikes"; },
         {"\"spikes\"", "1 to 2"}},
        {"obstacle past the table", [](Json& o) { objectNamed(o, "2")["name"] = "3"; }, {"\"3\"", "1 to 2"}},
        {"no main camera",
         [](Json& o) { objectNamed(o, "Main Camera")["components"][0]["mainCamera"] = false; },
         {"mainCamera"}},
        {"no crown", [](Json& o) { objectNamed(o, "crown")["name"] = "hat"; }, {"\"crown\""}},
    };
    race_app::GameSession session({});
    for (const LevelFault& c : cases) {
        Json level = *original;
        c.spoil(level["objects"]);
        engine::SceneLoader loader(session.world(), "");
        engine::LoadedScene scene;
        // A fault may already stop the loader (references through the missing
        // object); either way `race validate` reports it by file and object.
        const auto loadError = loader.loadText(level.dump(), "level.json", scene);
        const auto faults = loadError ? std::vector<std::string>{*loadError}
                                      : checkRaceLevel(scene, "level.json");
        if (c.mustName.empty()) {
            EXPECT_TRUE(faults.empty()) << c.why << ": " << (faults.empty() ? "" : faults.front());
            continue;
        }
        std::string all;
        for (const auto& f : faults) all += f + "\n";
        EXPECT_NE(all.find("level.json"), std::string::npos) << c.why;
        for (const char* piece : c.mustName) EXPECT_NE(all.find(piece), std::string::npos) << c.why << ":\n" << all;
    }
}

}  // namespace
}  // namespace race
