/*
 * Checks the drawing made of a level and the show command that prints or saves it, both against
 * one small level written at run time. The fixture puts that level in a temporary copy of a prefab
 * folder, and removes the copy after the test. Some tests load the level in process and inspect
 * the drawing. Others hand the file to the command and check its exit code, output and messages,
 * and the SVG test compares the two routes. Expected numbers follow from the level text: sections
 * of 40, 31.4, 31.4, 10 and 30 metres, about 142.8 in all.
 */
#include "apps/sim/ShowCommand.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "apps/sim/LevelDrawing.h"
#include "apps/sim/SvgWriter.h"
#include "apps/sim/session/GameSession.h"
#include "platform/core/SceneCatalog.h"
#include "platform/core/SceneLoader.h"

namespace race_app {
namespace {

namespace fs = std::filesystem;

const std::string kShuttle = std::string(RACE_SOURCE_DIR) + "/tests/apps/sim/fixtures/shuttle";

/// A level on the shuttle fixture's prefabs: a course of a straight, a left
/// and a right bend, a crawl and a straight; a shuttle (obstacle 1) whose
/// markers lie 10 apart across the track; a prop whose name is markup; a
/// second respawn point with no obstacle, past the course's end.
const char* const kLevel = R"({
    "name": "<b>Show & tell</b>",
    "objects": [
        {"prefab": "race_session", "with": {"respawnPos": [0.1, 1.5]}},
        {"prefab": "race_course", "with": {"sections": [
            {"kind": "straight", "length": 40},
            {"kind": "left", "angle": 90, "radius": 20},
            {"kind": "right", "angle": 90, "radius": 20},
            {"kind": "crawl", "length": 10},
            {"kind": "straight", "length": 30}
        ]}},
        {"prefab": "race_field", "with": {"runners": 4}},
        {"prefab": "crown"},
        {"prefab": "main_camera"},
        {"prefab": "race_camera"},
        {"prefab": "push_arena"},
        {"name": "Shuttle", "position": [0, 0, 30], "children": [
            {"name": "Left", "position": [-5, 1.25, 0]},
            {"name": "Right", "position": [5, 1.25, 0]},
            {"name": "1", "tag": "enemy", "position": [0, 1.25, 0], "scale": [3, 2.5, 1], "components": [
                {"type": "stickObs", "lastPos": "../Right", "moveSpeed": 6, "startPos": "../Left"},
                {"type": "BoxCollider", "isTrigger": true, "size": [1, 1, 1]}]}]},
        {"name": "<script>alert(1)</script>", "tag": "enemy", "position": [0, 1, 10],
         "components": [{"type": "BoxCollider", "size": [1, 1, 1]}]},
        {"prefab": "race_hud"}
    ]
})";

class ShowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's own name is part of the folder name, so two tests of this fixture running at
        // the same time do not share, or delete, one another's folder.
        folder_ = fs::temp_directory_path() / ("race-show-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                               "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that stopped before TearDown can leave its folder behind, and the recursive copy
        // below fails on files that already exist.
        fs::remove_all(folder_);
        fs::copy(kShuttle, folder_, fs::copy_options::recursive);
        level_ = (folder_ / "show.json").string();
        // The stream is a temporary, so the file is flushed and closed by the end of this
        // statement, before a test reads it.
        std::ofstream(level_) << kLevel;
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Loads the level into scene_ and draws it. An error is recorded with ADD_FAILURE, since the
    // ASSERT macros cannot be used in a function that returns a value; the test therefore goes on
    // with whatever drawing there is, and callers assert what they dereference.
    LevelDrawing draw() {
        if (auto error = loadLevelScene(session_, level_, scene_)) ADD_FAILURE() << *error;
        LevelDrawing drawing;
        if (auto error = drawLevel(scene_, level_, drawing)) ADD_FAILURE() << *error;
        return drawing;
    }

    struct Run {
        int code;
        std::string out;
        std::string err;
    };
    // Runs the command in process with both streams captured. It uses none of the fixture's
    // members, so a test passes it level_ or folder_ itself.
    static Run show(const std::vector<std::string>& args) {
        std::ostringstream out, err;
        const int code = runShow(args, out, err);
        return {code, out.str(), err.str()};
    }

    fs::path folder_;
    std::string level_;
    GameSession session_{{}};
    // Declared after session_, so it is destroyed before the session whose world it was loaded
    // with.
    engine::LoadedScene scene_;
};

TEST_F(ShowTest, SectionsFollowOneAnotherAlongTheCourseAtTheirOwnLengths) {
    const LevelDrawing d = draw();
    ASSERT_TRUE(d.course);
    ASSERT_EQ(d.sections.size(), 5u);
    const std::vector<std::string> kinds{"1 straight", "2 left", "3 right", "4 crawl", "5 straight"};
    // A quarter circle of radius 20 is 20 * pi / 2, about 31.4 metres.
    const double quarter = 20.0 * 3.14159265 / 2.0;
    const std::vector<double> lengths{40.0, quarter, quarter, 10.0, 30.0};
    double from = 0.0;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        SCOPED_TRACE(kinds[i]);
        EXPECT_EQ(d.sections[i].label(), kinds[i]);
        // Exact equality, unlike the length: a section must start at the very number the one
        // before ended on, leaving no gap or overlap.
        EXPECT_DOUBLE_EQ(d.sections[i].from, from);
        EXPECT_NEAR(d.sections[i].to - d.sections[i].from, lengths[i], 0.5);
        from = d.sections[i].to;
    }
    EXPECT_DOUBLE_EQ(d.sections.back().to, d.course->length());
    // The builder's crawl events sit where its section begins and ends.
    std::vector<double> crawl;
    // Events hold a position on the course, which metresAt turns into metres so that it compares
    // with the section bounds. The crawl should run from about 102.8 to 112.8.
    for (const auto& e : d.events)
        if (e.operations.front() == "CrawlEnter" || e.operations.front() == "CrawlExit") crawl.push_back(d.metresAt(e.position));
    ASSERT_EQ(crawl.size(), 2u);
    EXPECT_NEAR(crawl[0], d.sections[3].from, 0.5);
    EXPECT_NEAR(crawl[1], d.sections[3].to, 0.5);
}

TEST_F(ShowTest, ObstaclesCarryTheirReachAndRespawnPointsTheirObstacle) {
    const LevelDrawing d = draw();
    EXPECT_EQ(d.lanes.size(), 4u);
    const LevelDrawing::Obstacle* shuttle = nullptr;
    const LevelDrawing::Obstacle* standing = nullptr;
    for (const auto& o : d.obstacles) {
        if (o.path == "Shuttle/1") shuttle = &o;
        if (o.path == "<script>alert(1)</script>") standing = &o;
    }
    ASSERT_NE(shuttle, nullptr);
    ASSERT_NE(standing, nullptr);
    EXPECT_EQ(shuttle->mover, "stickObs");
    EXPECT_EQ(shuttle->number, 1);
    // The shuttle, 3 wide, runs between markers at x = -5 and 5: its reach spans -6.5 to 6.5.
    float least = 1e9f, most = -1e9f;
    // An empty reach would leave least and most at their starting values and so fail the two
    // checks after the loop.
    for (const Corners& c : shuttle->reach)
        for (const glm::vec3& p : c) {
            least = std::min(least, p.x);
            most = std::max(most, p.x);
        }
    EXPECT_NEAR(least, -6.5f, 0.6f);
    EXPECT_NEAR(most, 6.5f, 0.6f);
    EXPECT_EQ(standing->motion, "still");
    EXPECT_TRUE(standing->reach.empty());
    ASSERT_EQ(d.respawns.size(), 2u);
    EXPECT_DOUBLE_EQ(d.respawns[0].position, 0.1);
    ASSERT_TRUE(d.respawns[0].obstacle);
    // The respawn point's obstacle is an optional index into d.obstacles, so index 0 still counts
    // as having one.
    EXPECT_EQ(d.obstacles[*d.respawns[0].obstacle].path, "Shuttle/1");
    // The second respawn point looks for obstacle 2, and the level numbers only obstacle 1.
    EXPECT_FALSE(d.respawns[1].obstacle);
}

TEST_F(ShowTest, CoursePointsAreStepMetresApartFromStartToEnd) {
    const LevelDrawing d = draw();
    const double length = d.course->length();
    const auto points = coursePoints(d, 7.0);
    // With 142.8 metres and a step of 7, the division truncates to 20: points at 0, 7, up to 140
    // make 21, and the course's end makes 22.
    ASSERT_EQ(points.size(), static_cast<std::size_t>(length / 7.0) + 2);  // the end does not fall on a step
    // Stops one short of the last point, which lies at the course's end and not on a multiple of
    // 7; its own checks follow the loop.
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        EXPECT_DOUBLE_EQ(points[i].metres, 7.0 * static_cast<double>(i));
        const glm::vec3 at = d.course->position(points[i].position);
        EXPECT_FLOAT_EQ(points[i].world.x, at.x);
        EXPECT_FLOAT_EQ(points[i].world.z, at.z);
        // A chord is never longer than the course between its ends.
        EXPECT_LE(glm::distance(points[i].world, points[i + 1].world), 7.0f + 1e-3f);
        ASSERT_NE(points[i].section, nullptr);
        EXPECT_LE(points[i].section->from, points[i].metres);
        EXPECT_GE(points[i].section->to, points[i].metres);
    }
    EXPECT_DOUBLE_EQ(points.back().metres, length);
    // Position is a fraction of the course, so the end is 1 whatever its length.
    EXPECT_DOUBLE_EQ(points.back().position, 1.0);
}

TEST_F(ShowTest, TheSvgKeepsLevelTextAsTextAndIsTheSameEveryTime) {
    const std::string svg = levelSvg(draw());
    EXPECT_EQ(svg.find("<script"), std::string::npos);
    EXPECT_EQ(svg.find("<b>"), std::string::npos);
    EXPECT_NE(svg.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
    EXPECT_NE(svg.find("&lt;b&gt;Show &amp; tell&lt;/b&gt;"), std::string::npos);
    EXPECT_NE(svg.find("data-zone=\"crawl\""), std::string::npos);
    EXPECT_NE(svg.find("data-respawn=\"1\""), std::string::npos);
    // The enclosing > and < make this the whole text of an element: the second respawn point has
    // both troubles, no obstacle and a place past the end at 1.
    EXPECT_NE(svg.find(">no obstacle 2; off the course at 1.5<"), std::string::npos);
    EXPECT_EQ(svg.find("nan"), std::string::npos);

    const fs::path a = folder_ / "a.svg", b = folder_ / "b.svg";
    // The command loads and draws the level afresh, so its file matching svg shows that the result
    // does not depend on the session it was made in.
    ASSERT_EQ(show({level_, "--svg", a.string()}).code, 0);
    ASSERT_EQ(show({level_, "--svg", b.string()}).code, 0);
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    const std::string first((std::istreambuf_iterator<char>(fa)), {}), second((std::istreambuf_iterator<char>(fb)), {});
    EXPECT_EQ(first, svg);
    EXPECT_EQ(first, second);
}

TEST_F(ShowTest, BadArgumentsAreRefusedWithTheReason) {
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string says;
    };
    const std::string missing = (folder_ / "nope.json").string();
    // The parent folder does not exist, so opening the file for writing fails.
    const std::string unwritable = (folder_ / "no-such-folder" / "out.svg").string();
    const std::vector<Case> cases{
        {{}, 2, "show takes one level"},
        {{level_}, 2, "give --svg FILE, --points STEP or both"},
        {{missing, "--points", "5"}, 2, "nope.json"},
        {{level_, "--points", "0"}, 2, "--points takes a number"},
        {{level_, "--points", "-1"}, 2, "--points takes a number"},
        {{level_, "--points", "1e9"}, 2, "--points takes a number"},
        {{level_, "--points", "nan"}, 2, "--points takes a number"},
        {{level_, "--points", "five"}, 2, "--points takes a number"},
        {{level_, "--points"}, 2, "needs a value"},
        {{level_, "--svg", "x.svg", "--frames", "3"}, 2, "unknown option --frames"},
        {{level_, "--level", "1", "--points", "5"}, 2, "--level is for a levels folder"},
        {{folder_.string(), "--points", "5"}, 2, "give the level with --level N"},
        {{folder_.string(), "--level", "9", "--points", "5"}, 2, "--level takes a whole number"},
        {{level_, "--svg", unwritable}, 1, "cannot write " + unwritable},
    };
    for (const Case& c : cases) {
        std::string words;
        for (const auto& w : c.args) words += w + " ";
        SCOPED_TRACE(words);
        const Run run = show(c.args);
        EXPECT_EQ(run.code, c.code);
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        // Code 2 is a refusal and must leave standard output empty; the failed write, code 1,
        // comes later and is not held to that.
        if (c.code == 2) {
            EXPECT_EQ(run.out, "");
        }
    }
}

TEST_F(ShowTest, PointsPrintOneRowAStepWithItsSection) {
    const Run run = show({level_, "--points", "50"});
    ASSERT_EQ(run.code, 0) << run.err;
    std::istringstream rows(run.out);
    std::vector<std::string> lines;
    for (std::string line; std::getline(rows, line);)
        if (!line.starts_with("#")) lines.push_back(line);
    // 40 + 31.4 + 31.4 + 10 + 30 metres: rows at 0, 50, 100 and the end.
    ASSERT_EQ(lines.size(), 4u);
    // A row ends with its section's label. Metre 50 lies in the left bend (40 to 71.4) and 100 in
    // the right one (71.4 to 102.8); the crawl, 102.8 to 112.8, falls between two rows and gets
    // none.
    EXPECT_TRUE(lines[0].ends_with("1 straight")) << lines[0];
    EXPECT_TRUE(lines[1].ends_with("2 left")) << lines[1];
    EXPECT_TRUE(lines[2].ends_with("3 right")) << lines[2];
    EXPECT_TRUE(lines[3].ends_with("5 straight")) << lines[3];
}

}  // namespace
}  // namespace race_app
