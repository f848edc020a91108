/*
 * Proves that the level check finds the mistakes it is meant to find and stays silent on sound
 * levels. One valid fixture level is parsed as JSON; each case spoils a copy of it through the
 * small lookup helpers, loads the result into a scene and compares the reported faults and
 * warnings with the pieces of text it expects. A second test runs the review with and without a
 * stricter limit on repeated hits. The cases lean on the fixture's names, child order and
 * measurements, so a change to the fixture can break many of them.
 */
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

// Searches one list and does not descend into children; of several objects with the same name the
// first wins. The reference points into the level, so writing to it spoils the copy directly.
// Throwing on a missing name keeps a case from passing without having changed anything.
Json& objectNamed(Json& objects, const std::string& name) {
    for (Json& o : objects)
        if (o.value("name", "") == name) return o;
    throw std::runtime_error("no " + name);
}

/// The entry at a path of names ("Canvas/MenuPanel/NameButton").
Json& entryAt(Json& objects, const std::string& path) {
    // Walks one list per name. For "Canvas/MenuPanel/NameButton" the first slash is at 6, giving
    // "Canvas"; start becomes 7, the next slash is at 16, and the 9 characters between give
    // "MenuPanel". The last name has no slash and takes the rest of the path.
    Json* list = &objects;
    Json* found = nullptr;
    std::size_t start = 0;
    // The body runs at least once, even for an empty path, so found is set before it is
    // dereferenced at the end.
    while (start <= path.size()) {
        const auto slash = path.find('/', start);
        found = &objectNamed(*list, path.substr(start, slash == std::string::npos ? slash : slash - start));
        if (slash == std::string::npos) break;
        // An entry without children gets a null here, which iterates as an empty list, so the next
        // lookup throws instead of crashing.
        list = &(*found)["children"];
        start = slash + 1;
    }
    return *found;
}

// Returns the first component of the type, by reference, so a case can change a single field and
// leave the rest as the fixture has it. The reference must not be used after a drop on the same
// entry, because erasing shifts the array.
Json& component(Json& entry, const std::string& type) {
    for (Json& c : entry["components"])
        if (c.value("type", "") == type) return c;
    throw std::runtime_error("no component " + type);
}

void drop(Json& entry, const std::string& type) {
    Json& list = entry["components"];
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->value("type", "") == type) {
            // Erasing invalidates the iterator, so the function must leave at once. It takes away
            // one component; a second of the same type would stay.
            list.erase(it);
            return;
        }
    throw std::runtime_error("no component " + type);
}

/// Adds lines of text to a HUD panel.
void addTitles(Json& panel, int count) {
    // Json::array states outright that the components are a list. With bare braces the library
    // decides between object and array from their contents, which is easy to get wrong with a
    // single element.
    for (int i = 0; i < count; ++i)
        panel["children"].push_back({{"name", "Line" + std::to_string(i)},
                                     {"components", Json::array({{{"type", "Text"}, {"text", "A line of text"}}})}});
}

// One row of the table: how to spoil the level and what the review must then say. Each string in
// mustName has to occur somewhere in the messages, and an empty list means that the level must
// pass with neither fault nor warning.
struct LevelFault {
    const char* why;
    std::function<void(Json& objects)> spoil;
    std::vector<const char*> mustName;
    /// The message is a warning (the level stays valid), not a fault.
    bool warning = false;
};

TEST(RaceLevelCheck, FaultsTheRaceWouldTripOverAreReportedByFileAndObject) {
    const std::string path = std::string(RACE_SOURCE_DIR) + "/tests/race/fixtures/design.json";
    std::string error;
    const auto original = engine::parseJson(*engine::readTextFile(path), error);
    ASSERT_TRUE(original) << error;

    // Each row starts from the unspoiled fixture, so the order of rows does not matter, and why is
    // what a failure prints.
    const LevelFault cases[] = {
        {"sound level", [](Json&) {}, {}},
        {"no participants root", [](Json& o) { objectNamed(o, "partcipants")["name"] = "participants"; },
         {"\"partcipants\""}},
        {"a single runner",
         [](Json& o) {
             // The meters are cut down to one as well. Otherwise their number would no longer
             // match the runners, and the level would carry a second mistake beside the one under
             // test.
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
             // Erases by index, the third of three meters, which leaves the 2 for 3 that the
             // message quotes.
             objectNamed(o, "Canvas")["children"][0]["children"][0]["children"].erase(2);
         },
         {"Canvas/UIPanel/Meters", "2 progress meters for 3 runners"}},
        {"meters in another order",
         [](Json& o) {
             // The count still matches here, so this is caught just by comparing each meter with
             // the runner at its place in the order.
             auto& meters = objectNamed(o, "Canvas")["children"][0]["children"][0]["children"];
             std::swap(meters[1], meters[2]);
         },
         {"Meters/M2", "runner \"AI1\""}},
        {"obstacle without a number", [](Json& o) { objectNamed(o, "2")["name"] = "spikes"; },
         {"\"spikes\"", "1 to 2"}},
        {"obstacle past the table", [](Json& o) { objectNamed(o, "2")["name"] = "3"; }, {"\"3\"", "1 to 2"}},
        {"scenery with an obstacle number", [](Json& o) { objectNamed(o, "Pad")["name"] = "1"; },
         {"object \"1\"", "nothing of it sends a runner back", "scenery carries no number"}},
        {"no main camera",
         [](Json& o) { objectNamed(o, "Main Camera")["components"][0]["mainCamera"] = false; },
         {"mainCamera"}},
        {"no crown", [](Json& o) { objectNamed(o, "crown")["name"] = "hat"; }, {"\"crown\""}},
        {"no finish trigger", [](Json& o) { objectNamed(o, "Finish")["tag"] = "Untagged"; },
         {"no finish trigger", "\"climb\""}},
        {"finish that is no trigger",
         [](Json& o) { component(objectNamed(o, "Finish"), "BoxCollider")["isTrigger"] = false; },
         {"no finish trigger"}},
        {"runner's model and dust swapped",
         [](Json& o) {
             // Both parts are still present and only their order is wrong, so the check has to
             // look at child positions rather than search for the components.
             auto& parts = entryAt(o, "partcipants/AI1")["children"];
             std::swap(parts[0], parts[1]);
         },
         {"partcipants/AI1", "Animator on its first child", "ParticleEffect on its second child"}},
        {"runner without body",
         [](Json& o) {
             // The collider sits deeper, on Model/Body, so two entries are changed and both lacks
             // must be reported in one go.
             Json& player = entryAt(o, "partcipants/Player");
             drop(player, "RigidBody");
             drop(entryAt(o, "partcipants/Player/Model/Body"), "CapsuleCollider");
         },
         {"partcipants/Player", "a RigidBody", "a collider on its body"}},
        {"AI runner without its behaviours", [](Json& o) { drop(entryAt(o, "partcipants/AI2"), "enemyforce"); },
         {"partcipants/AI2", "\"enemyforce\""}},
        {"too few names", [](Json& o) { component(objectNamed(o, "GameManager"), "gamemanager")["randomNames"] = {"Ava"}; },
         {"randomNames", "1 names for 2 AI runners"}},
        // A course event that passes an object that is no obstacle.
        {"course event with a prop",
         [](Json& o) {
             component(objectNamed(o, "Course"), "SplineCourse")["events"] =
                 Json::parse(R"([{"near": [0, -6.02, 25], "call": ["RandomStop"], "object": "Pool"}])");
         },
         {}},
        {"course event calling an operation no runner has",
         [](Json& o) {
             component(objectNamed(o, "Course"), "SplineCourse")["events"] =
                 Json::parse(R"([{"at": 0.24, "call": ["RandomStpo"]}])");
         },
         {"\"Course\"", "at 0.24 calls \"RandomStpo\", which no runner on this course has",
          "did you mean \"RandomStop\"", "correct the name"}},
        {"course event that gives no object to an operation that needs one",
         [](Json& o) {
             component(objectNamed(o, "Course"), "SplineCourse")["events"] =
                 Json::parse(R"([{"at": 0.5, "call": ["LaserMethod"]}])");
         },
         {"\"Course\"", "calls \"LaserMethod\", which takes an object", "add its \"object\""}},
        {"course event that knocks back every passer",
         [](Json& o) {
             component(objectNamed(o, "Course"), "SplineCourse")["events"] =
                 Json::parse(R"([{"at": 0.3, "call": ["LaserMethod"], "object": "Gate/1"}])");
         },
         {"\"Course\"", "\"LaserMethod\" with \"Gate/1\"", "knocks back every runner"}},
        {"respawn inside its own obstacle's reach",
         [](Json& o) { component(objectNamed(o, "GameManager"), "gamemanager")["respawnPos"][1] = 0.525; },
         {"object \"2\"", "respawn point 2", "within reach of obstacle \"2\"", "respawnPos[1]"}},
        {"respawn inside another obstacle's reach",
         [](Json& o) { component(objectNamed(o, "GameManager"), "gamemanager")["respawnPos"][1] = 0.3; },
         {"object \"2\"", "respawn point 2", "within reach of obstacle \"Gate/1\""}},
        {"respawn past its own obstacle",
         [](Json& o) { component(objectNamed(o, "GameManager"), "gamemanager")["respawnPos"][1] = 0.95; },
         {"object \"2\"", "respawn point 2 (respawnPos[1] = 0.95) does not lie before its obstacle",
          "move respawnPos[1] below 0.53"}},
        {"respawn past the end of the course",
         [](Json& o) { component(objectNamed(o, "GameManager"), "gamemanager")["respawnPos"][1] = 1.5; },
         {"\"GameManager\"", "respawnPos[1] = 1.5 is no place on the course", "strictly between 0"}},
        {"respawn at the start line",
         [](Json& o) { component(objectNamed(o, "GameManager"), "gamemanager")["respawnPos"][0] = 0; },
         {"\"GameManager\"", "respawnPos[0] = 0 is no place"}},
        {"respawn right before a shuttle",
         [](Json& o) { component(objectNamed(o, "GameManager"), "gamemanager")["respawnPos"][0] = 0.29; },
         {"respawn point 1", "within reach of obstacle \"Gate/1\""}},
        {"obstacle standing in the lanes",
         [](Json& o) {
             // Without stickObs the bar stands still. Six units wide around x 0, it covers x -3 to
             // 3 of the gate, which is enough to shut all three runners' lanes.
             drop(entryAt(o, "Gate/1"), "stickObs");
             component(entryAt(o, "Gate/1"), "BoxCollider")["size"] = {6, 2, 0.6};
             entryAt(o, "Gate/1")["position"] = {0, 1, 0};
         },
         {"Gate/1", "no gap in the lane of runner \"Player\", \"AI1\", \"AI2\"", "stands in the lane"}},
        {"shuttle too wide to leave a gap",
         [](Json& o) {
             // Twelve units wide, the bar reaches six to each side. With its end position moved to
             // x -3 it still covers everything up to x 3 there, so even that end of its way opens
             // no lane.
             component(entryAt(o, "Gate/1"), "BoxCollider")["size"] = {12, 2, 0.6};
             entryAt(o, "Gate/Right")["position"] = {-3, 1, 0};
         },
         {"Gate/1", "never clears the lane"}},
        // The check asks the shuttle for its motion: the same wide bar leaves
        // a gap at its own speed and none when its field makes it fast.
        {"wide shuttle at a speed that leaves a gap",
         [](Json& o) { component(entryAt(o, "Gate/1"), "BoxCollider")["size"] = {6, 2, 0.6}; }, {}},
        {"the same shuttle made faster",
         [](Json& o) {
             // The width equals that of the passing row above, and speed alone makes the
             // difference: over the 16 units there and back, speed 3 takes 5.33 s a round and
             // speed 12 just 1.33 s, too short a gap for a runner to pass.
             component(entryAt(o, "Gate/1"), "BoxCollider")["size"] = {6, 2, 0.6};
             component(entryAt(o, "Gate/1"), "stickObs")["moveSpeed"] = 12;
         },
         {"Gate/1", "no gap in the lane of runner \"Player\"", "never clears the lane"}},
        // A runner crawls through the same gap at the crawl speed: too slow for it.
        {"wide shuttle in a crawl stretch",
         [](Json& o) {
             // The bar keeps its own speed and the runners are slowed instead. The stretch from
             // 0.25 to 0.35 takes in the gate, as the respawn cases put 0.29 and 0.3 within its
             // reach.
             component(entryAt(o, "Gate/1"), "BoxCollider")["size"] = {6, 2, 0.6};
             component(objectNamed(o, "Course"), "SplineCourse")["events"] = Json::parse(R"([
                 {"at": 0.25, "call": ["CrawlEnter", "CrawlMethodStart"]},
                 {"at": 0.35, "call": ["CrawlExit", "CrawlMethodEnd"]}])");
         },
         {"Gate/1", "no gap in the lane of runner \"Player\"", "never clears the lane"}},
        {"obstacle moved by a behaviour that cannot tell its motion",
         [](Json& o) {
             // The behaviour goes on the parent, not on the obstacle itself. The message must name
             // both, so the check has to follow what moves an object up through its parents.
             drop(entryAt(o, "Gate/1"), "stickObs");
             entryAt(o, "Gate")["components"] = Json::parse(R"([{"type": "threadmill"}])");
         },
         {"object \"Gate/1\"", "behaviour \"threadmill\" of \"Gate\"", "cannot tell the level check"}},
        // Respawn point 1 lies 9.25 units before the shuttle's sweep, which is
        // 1.5 units deep for a runner's body: with the 2 s knock-back wait a
        // runner is back in it 2.925 to 3.075 s after a hit, and the shuttle
        // (16 units there and back) comes round every 16 / 5.4 = 2.963 s.
        {"restart in tune with the shuttle in front of it",
         [](Json& o) { component(entryAt(o, "Gate/1"), "stickObs")["moveSpeed"] = 5.4; },
         {"object \"Gate/1\"", "respawn point 1 (respawnPos[0] = 0.2) that runs on without stopping",
          "on every pass (runner \"Player\", \"AI1\", \"AI2\")", "2.963 s cycle", "move respawnPos[0] to 0.195"},
         true},
        // Out of tune at its own field's speed, as the sound fixture is at 3.
        {"the same shuttle a little faster", [](Json& o) { component(entryAt(o, "Gate/1"), "stickObs")["moveSpeed"] = 5.6; },
         {}},
        {"the same shuttle, its respawn point moved as the warning says",
         [](Json& o) {
             // The speed stays at 5.4, so the earlier respawn point alone must silence the
             // warning. Starting further back makes the way to the sweep longer, which shifts the
             // 2.925 to 3.075 s window until the 2.963 s cycle falls before it.
             component(entryAt(o, "Gate/1"), "stickObs")["moveSpeed"] = 5.4;
             component(objectNamed(o, "GameManager"), "gamemanager")["respawnPos"][0] = 0.195;
         },
         {}},
        {"obstacle beside the lanes",
         [](Json& o) {
             // Both ends of the shuttle's way and its starting position move aside. With either
             // end left in place the bar would still cross the lanes on each round.
             entryAt(o, "Gate/Left")["position"] = {8, 1, 0};
             entryAt(o, "Gate/Right")["position"] = {10, 1, 0};
             entryAt(o, "Gate/1")["position"] = {8, 1, 0};
         },
         {"Gate/1", "obstacle meets no runner", "-2.4 to 2.4"}},
        {"struck crate out of the lanes",
         [](Json& o) {
             // The crate is 1.5 wide around x -3.5, so it spans -4.25 to -2.75, the range the
             // message must quote. It is appended as a second object named "2", and the fixture's
             // own stays as it was.
             o.push_back(Json::parse(R"({"name": "2", "tag": "enemy", "position": [-3.5, 0.75, 45], "components": [
                 {"type": "RigidBody", "mass": 5}, {"type": "BoxCollider", "size": [1.5, 1.5, 1.5]}]})"));
         },
         {"object \"2\"", "obstacle meets no runner", "-4.25 to -2.75"}},
        // The lanes follow the course line: where the course turns, so do they.
        {"crate on the straight line of a course that turns away",
         [](Json& o) {
             // The line runs straight to z 30 and then swings to x 10 by z 60. The crate at x 0, z
             // 62 therefore lies ten units beside it, though a check that measured from x 0 would
             // call it a hit.
             component(objectNamed(o, "Course"), "SplineCourse")["points"] =
                 Json::parse("[[0, -6.02, 0], [0, -6.02, 30], [10, -6.02, 60], [10, -6.02, 100]]");
             o.push_back(Json::parse(R"({"name": "Crate", "tag": "enemy", "position": [0, 0.75, 62], "components": [
                 {"type": "RigidBody", "mass": 5}, {"type": "BoxCollider", "size": [1.5, 1.5, 1.5]}]})"));
         },
         {"object \"Crate\"", "obstacle meets no runner"}},
        {"sinking pad out of the lanes", [](Json& o) { objectNamed(o, "Pad")["position"] = {5, 0, 70}; },
         {"\"Pad\"", "prop meets no runner"}},
        // The page lays the HUD out by its own rules: where a button was
        // authored changes nothing a player sees.
        {"buttons authored over each other",
         [](Json& o) { component(entryAt(o, "Canvas/MenuPanel/NameButton"), "Button")["offset"] = {0, 300}; }, {}},
        // What the rules cannot fit: a text runs off a phone held sideways,
        // and with more, the texts reach the controls on one held upright.
        {"a menu of more texts than a phone held sideways shows",
         [](Json& o) { addTitles(entryAt(o, "Canvas/MenuPanel"), 6); },
         {"object \"Canvas/MenuPanel/Line", "phone landscape (844 x 390)", "runs off the screen",
          "when \"Canvas/MenuPanel\" shows (2 controls, 8 texts and fields)"}},
        {"a menu whose texts reach its controls",
         [](Json& o) { addTitles(entryAt(o, "Canvas/MenuPanel"), 10); },
         {"phone portrait (390 x 844)", "overlaps \"Canvas/MenuPanel/StartButton\""}},
    };
    // One session serves all rows, and each scene is loaded into its world.
    race_app::GameSession session({});
    for (const LevelFault& c : cases) {
        // A deep copy, so that what one row spoils does not leak into the next.
        Json level = *original;
        c.spoil(level["objects"]);
        engine::SceneLoader loader(session.world(), "");
        engine::LoadedScene scene;
        // A fault may already stop the loader (references through the missing
        // object); either way `race validate` reports it by file and object.
        const auto loadError = loader.loadText(level.dump(), "level.json", scene);
        // A loader error is wrapped as a review with one fault and no warnings, so the checks
        // below treat both ways of failing alike.
        const auto review = loadError ? RaceLevelReview{{*loadError}, {}} : reviewRaceLevel(scene, "level.json");
        const auto& faults = review.faults;
        // The shorter call must return the same faults in the same order as the full review. It
        // needs a loaded scene, so rows that the loader turned away skip it.
        if (!loadError) {
            EXPECT_EQ(checkRaceLevel(scene, "level.json"), faults) << c.why;
        }
        // Three kinds of row part here. A sound one must have no faults and no warnings and is
        // then done; a warning row must have no faults but goes on to the text checks; a fault row
        // goes straight to them.
        if (c.mustName.empty() || c.warning) {
            EXPECT_TRUE(faults.empty()) << c.why << ": " << (faults.empty() ? "" : faults.front());
            if (c.mustName.empty()) {
                EXPECT_TRUE(review.warnings.empty()) << c.why << ": " << (review.warnings.empty() ? "" : review.warnings.front());
                continue;
            }
        }
        std::string all;
        // Joining the messages lets the expected pieces come from different ones, as with the
        // runner that lacks both body and collider. If nothing was reported, the string is empty
        // and the search for the file name fails.
        for (const auto& f : c.warning ? review.warnings : faults) all += f + "\n";
        EXPECT_NE(all.find("level.json"), std::string::npos) << c.why;
        for (const char* piece : c.mustName) EXPECT_NE(all.find(piece), std::string::npos) << c.why << ":\n" << all;
    }
}

}  // namespace
}  // namespace race

namespace race {
namespace {

// The stricter review the level maker asks for: the shuttle of the fixture
// at 5.6 units a second is out of tune with its restart (no endless loop,
// no warning by default), yet close enough that a runner that never stops,
// put back at some moment of its cycle, is hit more than three times in a
// row before it drifts clear; at 5.9 it drifts clear sooner.
TEST(RaceLevelCheck, TheStricterReviewWarnsOfLongStringsOfHitsShortOfALoop) {
    const std::string path = std::string(RACE_SOURCE_DIR) + "/tests/race/fixtures/design.json";
    std::string error;
    const auto original = engine::parseJson(*engine::readTextFile(path), error);
    ASSERT_TRUE(original) << error;
    // Holds the number of warnings expected without a limit and with the stricter one.
    struct Case {
        double speed;
        std::size_t byDefault, strict;
    };
    race_app::GameSession session({});
    // With 16 units there and back, the cycles last 2.963, 2.857 and 2.712 s, while a restarted
    // runner is back in the sweep 2.925 to 3.075 s after a hit. The first falls inside that window
    // and repeats without end, the second misses it by 0.068 s and drifts out slowly, the third
    // misses it by 0.213 s and drifts out sooner.
    for (const Case c : {Case{5.4, 1, 1}, Case{5.6, 0, 1}, Case{5.9, 0, 0}}) {
        SCOPED_TRACE(c.speed);
        Json level = *original;
        component(entryAt(level["objects"], "Gate/1"), "stickObs")["moveSpeed"] = c.speed;
        engine::SceneLoader loader(session.world(), "");
        engine::LoadedScene scene;
        // The load returns an error or nothing, so false means success. It is asserted because a
        // review of a half-loaded scene would tell nothing.
        ASSERT_FALSE(loader.loadText(level.dump(), "level.json", scene));
        EXPECT_EQ(reviewRaceLevel(scene, "level.json").warnings.size(), c.byDefault);
        // The 3 is the number of hits in a row that is still accepted; a longer string brings the
        // warning.
        const auto strict = reviewRaceLevel(scene, "level.json", {3}).warnings;
        ASSERT_EQ(strict.size(), c.strict);
        // Just the 5.6 row comes in here. At 5.4 the one warning is about the endless loop, which
        // has its own wording, and at 5.9 there is none, so calling front() would be undefined.
        if (c.strict > 0 && c.byDefault == 0) {
            EXPECT_NE(strict.front().find("times in a row (runner \""), std::string::npos) << strict.front();
            EXPECT_NE(strict.front().find("object \"Gate/1\""), std::string::npos) << strict.front();
        }
    }
}

}  // namespace
}  // namespace race
