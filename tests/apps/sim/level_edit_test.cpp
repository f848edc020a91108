#include "apps/sim/session/LevelEdit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "apps/sim/session/GameSession.h"
#include "platform/core/JsonText.h"
#include "platform/core/SceneCatalog.h"
#include "platform/core/SceneLoader.h"
#include "platform/core/TestBehaviours.h"
#include "platform/editor/SceneText.h"
#include "race/RaceLevelCheck.h"

namespace race_app {
namespace {

const std::string kLevels = std::string(RACE_SOURCE_DIR) + "/levels";

struct EditRun {
    int code;
    std::string out;
    std::string err;
};

EditRun edit(const std::vector<std::string>& args) {
    std::ostringstream out;
    std::ostringstream err;
    const int code = runLevelEdit(args, out, err);
    return {code, out.str(), err.str()};
}

engine::Json readJson(const std::string& file) {
    std::string error;
    auto doc = engine::parseJson(engine::readTextFile(file).value_or(""), error);
    EXPECT_TRUE(doc) << file << ": " << error;
    return doc.value_or(engine::Json());
}

/// Opens a shipped file where it lies, with the materials and prefabs of its
/// levels folder, and writes it elsewhere: it opens without an error line
/// and comes back byte for byte.
void expectOpensInPlace(const std::string& file, const engine::test::SceneFiles& scratch) {
    const std::string out = scratch.path(std::filesystem::path(file).filename().string());
    const EditRun run = edit({file, "--out", out});
    EXPECT_EQ(run.code, 0) << file << ":\n" << run.err;
    EXPECT_EQ(run.err, "") << file;
    EXPECT_EQ(engine::readTextFile(out), engine::readTextFile(file)) << file;
}

TEST(LevelEdit, EveryShippedPrefabOpensInPlace) {
    const engine::test::SceneFiles scratch;
    int prefabs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kLevels + "/prefabs")) {
        if (entry.path().extension() != ".json") continue;
        expectOpensInPlace(entry.path().string(), scratch);
        ++prefabs;
    }
    EXPECT_GT(prefabs, 0);
}

TEST(LevelEdit, EveryShippedSceneOpensWithoutErrorLines) {
    const engine::test::SceneFiles scratch;
    std::string error;
    const auto catalog = engine::SceneCatalog::load(kLevels + "/scenes.json", error);
    ASSERT_TRUE(catalog) << error;
    for (const auto& entry : catalog->entries()) expectOpensInPlace(entry.path, scratch);
}

// A prefab's references into the scene that places it are kept as the file
// holds them while another field is edited; one inside it must still resolve.
// The data files beside the scenes (the scene list, the materials) are kept
// in the same form, though the editor does not open them.
TEST(LevelEdit, EveryShippedJsonFileIsInTheWritersForm) {
    int files = 0;
    for (const std::string& folder : {kLevels, kLevels + "/prefabs"}) {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().extension() != ".json") continue;
            const std::string text = engine::readTextFile(entry.path().string()).value_or("");
            const auto form = engine::JsonForm::of(text);
            ASSERT_TRUE(form) << entry.path();
            EXPECT_EQ(engine::sceneText(readJson(entry.path().string()), &*form), text) << entry.path();
            ++files;
        }
    }
    EXPECT_GT(files, 30);
}

TEST(LevelEdit, APrefabOpensByItselfKeepingItsReferencesIntoTheScene) {
    const engine::test::SceneFiles files;
    struct Case {
        const char* course;
        bool opens;
    };
    for (const Case& c : {Case{"Course", true}, Case{"../Course", true}, Case{"./Course", false}}) {
        const std::string prefab = files.write(
            "prefabs/runner.json", std::string(R"({"name": "Runner", "components": [{"type": "SplineFollower", "course": ")") +
                                       c.course + R"("}]})");
        const EditRun run = edit({prefab, "--object", "Runner", "SplineFollower.followSpeed=5"});
        EXPECT_EQ(run.code, c.opens ? 0 : 2) << c.course << ": " << run.err;
        const engine::Json written = readJson(prefab)["components"][0];
        EXPECT_EQ(written["course"], c.course);
        EXPECT_EQ(written.contains("followSpeed"), c.opens) << c.course;
    }
}

TEST(LevelEdit, AValueTheLoaderRefusesIsRefusedInItsWordsAndTheFileStays) {
    const engine::test::SceneFiles files;
    const std::string scene = R"({"objects": [{"name": "Box", "components": [{"type": "BoxCollider"}]}]})";
    const std::string file = files.write("level.json", scene);

    // What the loader says of a file that holds the value.
    const std::string refused = files.write(
        "refused.json", R"({"objects": [{"name": "Box", "components": [{"type": "BoxCollider", "size": [-1, 1, 1]}]}]})");
    GameSession session({});
    engine::SceneLoader loader(session.world(), files.path("prefabs"));
    engine::LoadedScene loaded;
    const auto loaderMessage = loader.loadFile(refused, loaded);
    ASSERT_TRUE(loaderMessage);
    const std::string words = loaderMessage->substr(loaderMessage->find(": ") + 2);  // past the file's name

    const EditRun run = edit({file, "--object", "Box", "BoxCollider.size=[-1,1,1]"});
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.err.find(file + ": " + words), std::string::npos) << run.err << "\nloader: " << *loaderMessage;
    EXPECT_EQ(engine::readTextFile(file).value(), scene);

    // The same edit after a sound one in the same run: nothing of either is written.
    const EditRun both = edit({file, "--object", "Box", "BoxCollider.isTrigger=true", "BoxCollider.size=[1,-2,1]"});
    EXPECT_EQ(both.code, 2);
    EXPECT_EQ(engine::readTextFile(file).value(), scene);
}

/// One ordinary field edit of a shipped file writes that one value and nothing else.
TEST(LevelEdit, AFieldEditOfAShippedFileWritesOnlyThatValue) {
    const engine::test::SceneFiles scratch;
    struct Case {
        const char* file;
        const char* object;
        const char* command;
        engine::Json value;
    };
    for (const Case& c : {Case{"level1.json", "Shuttle1/1", "stickObs.moveSpeed=4", 4},
                          Case{"prefabs/race_hud.json", "Canvas/MenuPanel/Title", "Text.fontSize=81", 81}}) {
        const std::string file = kLevels + "/" + c.file;
        const std::string out = scratch.path("edited.json");
        const EditRun run = edit({file, "--out", out, "--object", c.object, c.command});
        ASSERT_EQ(run.code, 0) << c.file << ": " << run.err;
        const engine::Json patch = engine::Json::diff(readJson(file), readJson(out));
        ASSERT_EQ(patch.size(), 1u) << c.file << ": " << patch.dump();
        EXPECT_EQ(patch[0]["op"], "replace") << c.file;
        EXPECT_EQ(patch[0]["value"], c.value) << c.file;
    }
}

// In editing mode the scene's own creation calls run: AI runners draw their
// names (from the session's randomNames) and are put on the course, a ball
// makes its collider a trigger, the player's runner stops its follower. An
// edit saves what it set and none of that, finds objects by the names the
// file gives them, and writes a field that a prefab takes from a parameter
// where the level gives that parameter. The level still passes the checks.
TEST(LevelEdit, AnEditOfAShippedLevelSavesWhatItSetAndNothingTheScenesCallsDid) {
    const engine::test::SceneFiles scratch;
    struct Case {
        const char* file;
        const char* object;
        const char* command;
        const char* pointer;  // where the value lands in the file
        engine::Json value;
        bool oneLine;  // the text changes on that value's line alone
    };
    const std::vector<Case> cases = {
        {"level10.json", "GameManager", "gamemanager.respawnPos/0=0.11", "/objects/0/with/respawnPos/0", 0.11, true},
        {"level7.json", "Course", "CourseBuilder.sections/11/length=44", "/objects/1/with/sections/11/length", 44, true},
        {"level1.json", "partcipants/AI1", "enemyscript.orgOffset=6.5", "/objects/2/set/AI1:enemyscript/orgOffset",
         6.5, false},
        {"level4.json", "partcipants/Player", "SplineFollower.followSpeed=11",
         "/objects/2/set/Player:SplineFollower/followSpeed", 11, false},
        {"level6.json", "Shuttle2/2", "stickObs.moveSpeed=3.8", "/objects/10/with/speed", 3.8, true},
    };
    for (const Case& c : cases) {
        const std::string file = kLevels + "/" + c.file;
        const std::string out = scratch.path(c.file);
        const EditRun run = edit({file, "--out", out, "--object", c.object, c.command});
        ASSERT_EQ(run.code, 0) << c.command << ": " << run.err;
        engine::Json expected = readJson(file);
        expected[engine::Json::json_pointer(c.pointer)] = c.value;
        EXPECT_EQ(readJson(out), expected) << c.command;
        if (c.oneLine) {
            std::istringstream before(engine::readTextFile(file).value());
            std::istringstream after(engine::readTextFile(out).value());
            int changed = 0;
            for (std::string a, b; std::getline(before, a) && std::getline(after, b);) changed += a != b ? 1 : 0;
            EXPECT_EQ(changed, 1) << c.command;
        }
        GameSession session({});
        ASSERT_FALSE(session.loadGameData(kLevels));
        engine::SceneLoader loader(session.world(), kLevels + "/prefabs");
        engine::LoadedScene scene;
        const auto refused = loader.loadFile(out, scene);
        ASSERT_FALSE(refused) << *refused;
        EXPECT_EQ(race::checkRaceLevel(scene, out), std::vector<std::string>{}) << c.command;
    }
    // A refusal names the runner as the file does, not by the name it drew.
    const EditRun refused = edit({kLevels + "/level1.json", "--out", scratch.path("refused.json"), "--object",
                                  "partcipants/AI1", "Nothing.field=1"});
    EXPECT_EQ(refused.code, 2);
    EXPECT_NE(refused.err.find("\"partcipants/AI1\" has no component \"Nothing\""), std::string::npos) << refused.err;
}

// A prefab whose objects and values partly come from its parameters and repeats.
constexpr const char* kTemplatedPanel = R"({
    "name": "Panel",
    "params": {"labels": ["A", "B"], "size": 40, "extra": [], "title": "Go",
               "parts": [{"type": "Text", "text": "badge"}]},
    "components": [{"type": "Text", "fontSize": "$size", "text": "plain"}],
    "children": [
        {"name": "Title", "components": [{"type": "Text", "text": "Title"}]},
        {"repeat": "$labels", "as": "l", "object": {"name": "$l", "components": [{"type": "Text", "text": "$l"}]}},
        {"repeat": "$extra", "as": "e", "object": "$e"},
        {"name": "Badge", "components": "$parts"},
        {"name": "Chip", "prefab": "chip", "set": {"Text": {"text": "$title"}}},
        {"name": "Footer"}
    ]
})";

TEST(LevelEdit, ATemplatedPrefabKeepsItsParametersAndRepeatsAndRefusesEditsToWhatTheyMake) {
    const engine::test::SceneFiles files;
    files.write("prefabs/chip.json", R"({"name": "Chip", "components": [{"type": "Text", "text": "chip", "fontSize": 10}]})");
    const engine::Json original = engine::Json::parse(kTemplatedPanel);
    struct Case {
        std::vector<std::string> commands;  // --object PATH COMMAND...
        const char* refusal;                // a part of the message, or nullptr when the edit is saved
        const char* pointer;                // where the saved edit lands in the file
        engine::Json value;
    };
    const std::vector<Case> cases = {
        {{}, nullptr, nullptr, nullptr},
        {{"--object", "Panel/Title", "Text.text=Hi"}, nullptr, "/children/0/components/0/text", "Hi"},
        {{"--object", "Panel", "Text.text=Top"}, nullptr, "/components/0/text", "Top"},
        // A value that would read as a parameter cannot be held by a prefab file; other "$" texts can.
        {{"--object", "Panel/Title", "Text.text=$size"}, "the text \"$size\" would be read as a parameter", nullptr,
         nullptr},
        {{"--object", "Panel/Title", "Text.text=a${b}"}, "the text \"a${b}\" would be read as a parameter", nullptr,
         nullptr},
        {{"--object", "Panel/Title", "Text.text=$5"}, nullptr, "/children/0/components/0/text", "$5"},
        {{"--object", "Panel/Chip", "Text.fontSize=12"}, nullptr, "/children/4/set/Text/fontSize", 12},
        {{"--object", "Panel/A", "Text.text=Z"},
         "which the repeat over \"$labels\" in the children of \"Panel\" makes: edit that entry of the prefab file, "
         "or the default of \"labels\" under \"params\", instead", nullptr, nullptr},
        {{"--object", "Panel/B", "create=Extra"}, "made the object \"Panel/B/Extra\", which the repeat over",
         nullptr, nullptr},
        {{"--object", "Panel/A", "position=1,0,0"}, "changed the object \"Panel/A\", which the repeat",
         nullptr, nullptr},
        {{"--object", "Panel", "Text.fontSize=50"},
         "the field \"fontSize\" of \"Text\" on \"Panel\", which the prefab file writes as \"$size\": "
         "edit that entry of the prefab file, or the default of \"size\" under \"params\", instead",
         nullptr, nullptr},
        {{"--object", "Panel/Badge", "Text.text=c"}, "which the parameter \"$parts\" that gives the components of",
         nullptr, nullptr},
        {{"--object", "Panel/Chip", "Text.text=c"}, "which the prefab file writes as \"$title\"", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        const std::string prefab = files.write("prefabs/panel.json", kTemplatedPanel);
        std::vector<std::string> args = {prefab};
        args.insert(args.end(), c.commands.begin(), c.commands.end());
        const std::string label = c.commands.empty() ? "no edit" : c.commands.back();
        const EditRun run = edit(args);
        engine::Json expected = original;
        if (c.refusal != nullptr) {
            EXPECT_EQ(run.code, 2) << label;
            EXPECT_NE(run.err.find(c.refusal), std::string::npos) << label << ": " << run.err;
        } else {
            EXPECT_EQ(run.code, 0) << label << ": " << run.err;
            if (c.pointer != nullptr) expected[engine::Json::json_pointer(c.pointer)] = c.value;
        }
        EXPECT_EQ(readJson(prefab), expected) << label;
        // What was written opens again and comes back as it is.
        const EditRun again = edit({prefab});
        EXPECT_EQ(again.code, 0) << label << ": " << again.err;
        EXPECT_EQ(readJson(prefab), expected) << label;
    }
}

// Objects the edit makes beside a repeat keep the repeat's entry in its place,
// one that made nothing too.
TEST(LevelEdit, ObjectsMadeBesideARepeatKeepItsEntry) {
    const engine::test::SceneFiles files;
    files.write("prefabs/chip.json", R"({"name": "Chip", "components": [{"type": "Text"}]})");
    const std::string prefab = files.write("prefabs/panel.json", kTemplatedPanel);
    const EditRun run = edit({prefab, "--object", "Panel", "create=Note"});
    ASSERT_EQ(run.code, 0) << run.err;
    engine::Json expected = engine::Json::parse(kTemplatedPanel);
    expected["children"].push_back({{"name", "Note"}});
    EXPECT_EQ(readJson(prefab), expected);
}

}  // namespace
}  // namespace race_app
