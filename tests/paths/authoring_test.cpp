/*
 * Drives the scene edit tool with argument lists on prefab and scene files that the tests write,
 * then reads the files back as JSON to check what was saved. Arguments take effect in order:
 * --object picks the target for the operations and field edits that follow it, until the next
 * --object. The tests expect code 0 when the result is written and code 2 when a run is refused.
 * The last test leaves the tool out and plays a prefab from the source tree for a minute of game
 * time.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "PathsFixture.h"
#include "platform/core/TestBehaviours.h"
#include "paths/PathMath.h"
#include "platform/core/JsonText.h"
#include "platform/core/SceneCatalog.h"
#include "platform/editor/EditTool.h"
#include "platform/render/RenderTypes.h"

namespace paths::test {
namespace {

using Files = engine::test::SceneFiles;

// An unreadable file is parsed as empty text, so it is reported with its name like any malformed
// one. The check is an EXPECT because gtest's ASSERT macros cannot be used in a function that
// returns a value; the caller then goes on with a default Json.
engine::Json readJson(const std::string& file) {
    std::string error;
    auto doc = engine::parseJson(engine::readTextFile(file).value_or(""), error);
    EXPECT_TRUE(doc) << file << ": " << error;
    return doc.value_or(engine::Json());
}

/// Renames its object and changes its field when it starts: what a game
/// behaviour's own calls may do while a scene is being edited.
class Renamer : public engine::Component {
public:
    void onStart() override {
        object().setName("Milo");
        label = "changed";
    }
    std::string label = "as loaded";
};

// Built once, on the first call, and shared by the tests. It adds Renamer to the path types, which
// the fixture's own registry lacks, and registers label as a field so that a changed value is
// something the tool could save.
engine::TypeRegistry& authoringRegistry() {
    static engine::TypeRegistry registry = [] {
        engine::TypeRegistry r;
        registerPathsTypes(r);
        r.add<Renamer>("Renamer").field("label", &Renamer::label);
        return r;
    }();
    return registry;
}

class Authoring : public PathWorld {
protected:
    struct Run {
        int code;
        std::string out;
        std::string err;
    };
    // Runs the tool inside the test process and catches both of its output streams. Tests that
    // chain several edits pass the work from one to the next through the file on disk.
    Run edit(std::vector<std::string> args) {
        std::ostringstream out;
        std::ostringstream err;
        const int code = engine::runEditTool(args, authoringRegistry(), out, err);
        return {code, out.str(), err.str()};
    }

    Files files;
};

// References are paths that start from the object holding the component: from
// MovingPlatform/Platform, "../NodeParent" goes up to the root and down to its other child. The
// path starts without nodes, so the tests make them with AddNode.
constexpr const char* kPlatformPrefab = R"({
    "name": "MovingPlatform",
    "children": [
        {"name": "Platform", "position": [0, 0, 0], "components": [{"type": "CarPath", "NodeParent": "../NodeParent"}]},
        {"name": "NodeParent"}
    ]
})";

TEST_F(Authoring, BuildsACurvedLoopInAPrefabThatPlacesAnywhere) {
    const std::string prefab = files.write("prefabs/platform.json", kPlatformPrefab);
    // The three AddNode operations come first because the later --object arguments name the nodes
    // they make: Node, Node (1) and Node (2). Node stays at the origin, the curve node goes to (0,
    // 0, 10) and the last to (10, 0, 10), so the path turns a right angle at the curve.
    // RecalculatePath follows the moves so that it works from the final positions.
    const Run built = edit({prefab, "--object", "MovingPlatform/Platform", "AddNode", "AddNode", "AddNode",
                            "--object", "MovingPlatform/NodeParent/Node (1)", "position=0,0,10",
                            "NodeScript.CurvePoint=true", "--object", "MovingPlatform/NodeParent/Node (2)",
                            "position=10,0,10", "NodeScript.Speed=20", "--object", "MovingPlatform/Platform",
                            "SampleRotation", "RecalculatePath", "MTSP", "--draw"});
    ASSERT_EQ(built.code, 0) << built.err;
    EXPECT_NE(built.out.find("made MovingPlatform/NodeParent/Node\n"), std::string::npos) << built.out;
    EXPECT_NE(built.out.find("made MovingPlatform/NodeParent/Node (2)\n"), std::string::npos);
    EXPECT_NE(built.out.find("preview: "), std::string::npos);
    EXPECT_NE(built.out.find("colour (0, 0, 1, 1)"), std::string::npos);  // the curve node's mark
    EXPECT_NE(built.out.find("wrote " + prefab), std::string::npos);

    // References are written relative to their holders, so that the prefab works under any parent.
    const engine::Json doc = readJson(prefab);
    const engine::Json& platform = doc["children"][0]["components"][0];
    EXPECT_EQ(platform["NodeParent"], "../NodeParent");
    EXPECT_EQ(platform["Nodes"][1], "../NodeParent/Node (1)");
    const engine::Json& curve = doc["children"][1]["children"][1]["components"][0];
    EXPECT_EQ(curve["Car"], "../../Platform");
    EXPECT_EQ(curve["BefNode"], "../Node");
    // The curve's ends lie 2 units from its node at (0, 0, 10), towards each neighbour: (0, 0, 8)
    // on the side of the origin and (2, 0, 10) on the side of (10, 0, 10).
    EXPECT_EQ(curve["CurveStartPoint"], engine::Json::array({0, 0, 8}));  // derived by the preview
    EXPECT_EQ(curve["CurveEndPoint"], engine::Json::array({2, 0, 10}));
    EXPECT_FALSE(platform.contains("points"));  // lives only as long as the object

    // Placed in a level away from the origin, the path resolves and follows.
    const std::string level = files.write("level.json", R"({"objects": [
        {"name": "Course", "position": [100, 0, 0], "children": [{"prefab": "platform", "name": "Lift"}]}]})");
    // This world hides the fixture's member of the same name, so the path checked below comes from
    // the level file alone.
    engine::World world(makeRegistry());
    engine::SceneCatalog catalog;
    catalog.setPrefabFolder(files.path("prefabs"));
    world.setCatalog(catalog);
    // The curve's ends are saved in world space: one pass of the editor over the level
    // derives them anew where the prefab was placed, as overrides of the instance.
    const Run refreshed = edit({level});
    ASSERT_EQ(refreshed.code, 0) << refreshed.err;
    // Copied, not bound by reference: the document readJson returns is a temporary that is gone
    // after this statement.
    const engine::Json placed = readJson(level)["objects"][0]["children"][0];
    EXPECT_EQ(placed["prefab"], "platform");
    // An override's key is the object's path inside the instance, a colon and the component type.
    // The value is the prefab's (0, 0, 8) shifted by the 100 units of Course.
    EXPECT_EQ(placed["set"]["NodeParent/Node (1):NodeScript"]["CurveStartPoint"], engine::Json::array({100, 0, 8}));
    ASSERT_FALSE(world.openSceneFile(level));
    for (int i = 0; i < 5; ++i) world.step(0.02f);
    auto* path = world.find("Course/Lift/Platform")->getComponent<CarPath>();
    ASSERT_EQ(path->Nodes.size(), 3u);
    EXPECT_EQ(path->Nodes[2]->position(), glm::vec3(110, 0, 10));
    // The first node gives one point, the curve 100 samples and the last node one more. Index 100
    // is therefore the last sample, which is the curve's end at (2, 0, 10) plus the level's
    // offset.
    ASSERT_EQ(path->points.size(), 102u);
    EXPECT_EQ(path->points[100], glm::vec3(102, 0, 10));
    EXPECT_GT(path->object().position().z, 0.1f);  // on its way up the first leg
    // The first leg runs straight along z as far as z = 8, and five steps do not get that far, so
    // x must still be exactly 100.
    EXPECT_EQ(path->object().position().x, 100.0f);
}

TEST_F(Authoring, SceneKeepsWhatTheEditDidNotTouchAndInstancesGetOverrides) {
    files.write("prefabs/platform.json", kPlatformPrefab);
    const std::string scene = files.write("scene.json", R"({"name": "Level9", "objects": [
        {"name": "Sign", "tag": "enemy", "position": [1, 2, 3.5]},
        {"prefab": "platform", "name": "Lift", "position": [5, 0, 0]}]})");
    // The Repeat edit would be valid alone, as the next run shows, but it shares a run with
    // refused nodes. The run succeeds or fails as a whole, so the instance's entry must come back
    // without a "set".
    const Run run = edit({scene, "--object", "Lift/Platform", "AddNode", "AddNode", "CarPath.Repeat=false"});
    // Nodes made inside an instance cannot be held by the scene: refused, nothing written.
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.err.find("inside the prefab instance \"Lift\""), std::string::npos) << run.err;
    EXPECT_EQ(readJson(scene)["objects"][1], (engine::Json{{"prefab", "platform"}, {"name", "Lift"}, {"position", {5, 0, 0}}}));

    const Run fields = edit({scene, "--object", "Lift/Platform", "CarPath.Repeat=false", "CarPath.SingleSpeed=4.5"});
    ASSERT_EQ(fields.code, 0) << fields.err;
    const engine::Json doc = readJson(scene);
    EXPECT_EQ(doc["name"], "Level9");
    // Comparing the whole object also proves that no default fields were added to an entry the
    // edit did not name.
    EXPECT_EQ(doc["objects"][0], (engine::Json{{"name", "Sign"}, {"tag", "enemy"}, {"position", {1, 2, 3.5}}}));
    const engine::Json& set = doc["objects"][1]["set"]["Platform:CarPath"];
    EXPECT_EQ(set["Repeat"], false);
    EXPECT_EQ(set["SingleSpeed"], 4.5);
    // The instance stays a reference to its prefab with overrides; its objects must not be copied
    // into the scene.
    EXPECT_FALSE(doc["objects"][1].contains("children"));
}

TEST_F(Authoring, WhatTheScenesOwnCallsChangeIsNotSaved) {
    const std::string scene = files.write("scene.json", R"({"objects": [
        {"name": "Runner", "components": [{"type": "Renamer"}], "children": [{"name": "Seat"}]},
        {"name": "Marker", "components": [{"type": "NodeScript", "AftNode": "Runner/Seat"}]}]})");
    // Objects are named as the file names them, whatever the scene's calls did.
    const Run run = edit({scene, "--object", "Marker", "NodeScript.StopTime=3", "--object", "Runner/Seat",
                          "position=0,1,0"});
    ASSERT_EQ(run.code, 0) << run.err;
    const engine::Json doc = readJson(scene);
    EXPECT_EQ(doc["objects"][0]["name"], "Runner");
    // label was changed by onStart and not by a command, so it must stay out of the file.
    EXPECT_FALSE(doc["objects"][0]["components"][0].contains("label"));
    EXPECT_EQ(doc["objects"][0]["children"][0]["position"], engine::Json::array({0, 1, 0}));
    const engine::Json& marker = doc["objects"][1]["components"][0];
    EXPECT_EQ(marker["StopTime"], 3);
    EXPECT_EQ(marker["AftNode"], "Runner/Seat");  // written anew, with the file's names
}

TEST_F(Authoring, BadCommandsAreRefusedAndLeaveTheFileAsItWas) {
    const std::string prefab = files.write("prefabs/platform.json", kPlatformPrefab);
    const std::string before = engine::readTextFile(prefab).value();
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // Each case is one full run on the same prefab, paired with a part of the message expected on
    // the error stream. The prefab has no nodes yet, so "Nodes/4" points past the end of an empty
    // list. A new case must be one that is refused, since a single comparison after the loop
    // covers the file for all of them.
    const std::vector<Case> cases = {
        {{prefab, "--object", "MovingPlatform/Nope", "AddNode"}, "no object at \"MovingPlatform/Nope\""},
        {{prefab, "--object", "MovingPlatform/Platform", "Fly"}, "has an operation \"Fly\""},
        {{prefab, "--object", "MovingPlatform/Platform", "CarPath.Repeat=maybe"}, "expected true or false"},
        {{prefab, "--object", "MovingPlatform/Platform", "CarPath.NodeParent=../Nowhere"}, "no object at \"../Nowhere\""},
        {{prefab, "--object", "MovingPlatform/Platform", "CarPath.Nodes/4=null"}, "no part"},
        {{prefab, "--object", "MovingPlatform/Platform", "position=1,2"}, "three numbers"},
        {{prefab, "AddNode"}, "give --object PATH before"},
        {{prefab, "--dt", "fast"}, "--dt takes seconds"},
        {{files.path("missing.json")}, "cannot read the file"},
    };
    for (const Case& c : cases) {
        const Run run = edit(c.args);
        EXPECT_EQ(run.code, 2) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    EXPECT_EQ(engine::readTextFile(prefab).value(), before);
}

// A reference saved elsewhere (a level's override of a node) to a removed
// node must not come to name a new one.
TEST_F(Authoring, ANewNodeNeverTakesTheNameOfARemovedOne) {
    const std::string prefab = files.write("prefabs/platform.json", kPlatformPrefab);
    // Three adds make Node, Node (1) and Node (2). RemoveNode on a node removes that node, and on
    // the path it removes the last one, Node (2). Only Node (1) is left, but the next two must be
    // numbered 3 and 4, although two lower names are free.
    const Run run = edit({prefab, "--object", "MovingPlatform/Platform", "AddNode", "AddNode", "AddNode",
                          "--object", "MovingPlatform/NodeParent/Node", "RemoveNode",
                          "--object", "MovingPlatform/Platform", "RemoveNode", "AddNode", "AddNode"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("made MovingPlatform/NodeParent/Node (3)\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("made MovingPlatform/NodeParent/Node (4)\n"), std::string::npos) << run.out;
    std::vector<std::string> names;
    const engine::Json doc = readJson(prefab);
    for (const engine::Json& node : doc["children"][1]["children"]) names.push_back(node["name"]);
    EXPECT_EQ(names, (std::vector<std::string>{"Node (1)", "Node (3)", "Node (4)"}));
}

TEST_F(Authoring, PrefabCannotSaveANodeHolderMadeOutsideIt) {
    // Without a NodeParent, AddNode makes a holder at the root of the world. A prefab file holds a
    // single root object, so the second root has no place in it and the run is refused.
    const std::string prefab = files.write("prefabs/bare.json", R"({"name": "Bare", "components": [{"type": "CarPath"}]})");
    const Run run = edit({prefab, "--object", "Bare", "AddNode"});
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.out.find("No Node Parent set, creating one automatically"), std::string::npos);
    EXPECT_NE(run.err.find("made the root object \"NodeParent\""), std::string::npos) << run.err;
}

TEST_F(Authoring, PartOfAListFieldIsEditedAndPushedToItsNode) {
    const std::string prefab = files.write("prefabs/platform.json", kPlatformPrefab);
    // This first edit saves two nodes, so that the next run finds an entry 1 in NodesProperties to
    // change.
    ASSERT_EQ(edit({prefab, "--object", "MovingPlatform/Platform", "AddNode", "AddNode", "RecalculatePath"}).code, 0);
    const Run run = edit({prefab, "--out", files.path("prefabs/out.json"), "--object", "MovingPlatform/Platform",
                          "CarPath.NodesProperties/1/Speed=33"});
    ASSERT_EQ(run.code, 0) << run.err;
    const engine::Json doc = readJson(files.path("prefabs/out.json"));
    EXPECT_EQ(doc["children"][0]["components"][0]["NodesProperties"][1]["Speed"], 33);
    // Entry 1 of the list belongs to the second node, so the new speed must show up in that node's
    // own component too.
    EXPECT_EQ(doc["children"][1]["children"][1]["components"][0]["Speed"], 33);  // the path's field edit
}

TEST_F(Authoring, EditorUpdateMovesTheObjectOnlyWithATimeStep) {
    const std::string prefab = files.write("prefabs/platform.json", kPlatformPrefab);
    // The second node is 1000 units away so that the object, which covers about 750 units in one
    // EditorUpdate, does not reach it.
    ASSERT_EQ(edit({prefab, "--object", "MovingPlatform/Platform", "AddNode", "AddNode", "--object",
                    "MovingPlatform/NodeParent/Node (1)", "position=0,0,1000"})
                  .code,
              0);
    const std::string still = files.path("prefabs/still.json");
    const std::string moved = files.path("prefabs/moved.json");
    // Without --dt the time step is zero, so the same number of advances covers no distance.
    ASSERT_EQ(edit({prefab, "--out", still, "--object", "MovingPlatform/Platform", "EditorUpdate"}).code, 0);
    ASSERT_EQ(edit({prefab, "--out", moved, "--dt", "0.02", "--object", "MovingPlatform/Platform", "EditorUpdate"}).code, 0);
    // An unmoved object may have no position in the file or one of zero; both count as standing
    // still.
    EXPECT_FALSE(readJson(still)["children"][0].contains("position") &&
                 readJson(still)["children"][0]["position"] != engine::Json::array({0, 0, 0}));
    const engine::Json position = readJson(moved)["children"][0]["position"];
    ASSERT_TRUE(position.is_array());
    EXPECT_NEAR(position[2].get<double>(), 2501 * 0.3, 0.1);  // 15 units/s for 2501 steps of 0.02 s
}

TEST(MovingPlatformPiece, LoopsThroughItsCurveAndWaitsAtItsSmoothStop) {
    engine::TypeRegistry registry;
    // The fixture's registry holds only path types; this test makes its own with the render types
    // added before it loads the piece.
    engine::registerRenderTypes(registry);
    registerPathsTypes(registry);
    engine::World world(registry);
    engine::Object* piece = nullptr;
    ASSERT_FALSE(world.instantiate(std::string(RACE_SOURCE_DIR) + "/levels/prefabs/moving_platform.json", nullptr, &piece));
    auto* path = piece->find("Platform")->getComponent<CarPath>();
    ASSERT_NE(path, nullptr);
    const glm::vec3 stopAt = piece->find("NodeParent/Node (2)")->position();
    // These three points repeat the prefab's curve by hand; if its curve node is moved there, they
    // must be changed here as well.
    const glm::vec3 curveMiddle = curvePoint({0, 0, 9}, {0, 0, 12}, {3, 0, 12}, 0.5f);
    int laps = 0;
    int longestWait = 0;
    int wait = 0;
    bool awayFromStart = false;
    float closestToCurve = 100.0f;
    glm::vec3 last = path->object().position();
    for (int i = 0; i < 3000; ++i) {  // 60 s: about five laps
        world.step(0.02f);
        const glm::vec3 at = path->object().position();
        // Counts frames in a row without any movement within 1 unit of the stop node. One moving
        // frame sets it back to zero, so pauses on different laps do not add up.
        wait = (at == last && glm::distance(at, stopAt) < 1.0f) ? wait + 1 : 0;
        longestWait = std::max(longestWait, wait);
        closestToCurve = std::min(closestToCurve, glm::distance(at, curveMiddle));
        if (glm::length(at) > 2.0f) awayFromStart = true;
        // A lap counts only after the object has been more than 2 units from the origin and is
        // back within 0.5. The gap between the two limits keeps one pass through the start from
        // counting twice.
        if (awayFromStart && glm::length(at) < 0.5f) {
            ++laps;
            awayFromStart = false;
        }
        last = at;
    }
    EXPECT_GE(laps, 4);
    // 1.5 s at 0.02 s a frame is 75 frames; one less is accepted because the frame of arrival
    // still moves.
    EXPECT_GE(longestWait, 74);  // its 1.5 s stop
    EXPECT_LT(closestToCurve, 0.3f);
}

}  // namespace
}  // namespace paths::test
