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
/// and comes back as it was.
void expectOpensInPlace(const std::string& file, const engine::test::SceneFiles& scratch) {
    const std::string out = scratch.path(std::filesystem::path(file).filename().string());
    const EditRun run = edit({file, "--out", out});
    EXPECT_EQ(run.code, 0) << file << ":\n" << run.err;
    EXPECT_EQ(run.err, "") << file;
    EXPECT_EQ(readJson(out), readJson(file)) << file;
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

}  // namespace
}  // namespace race_app
