#include "platform/core/World.h"
#include "platform/ui/Text.h"
#include "race/RoundFixture.h"

namespace race {
namespace {

/// The HUD's elimination of the last-ranked runner, ranked by the meters.
class Elimination : public test::RoundScene {
protected:
    /// Places the runners at these distances along the course and lets the
    /// HUD rank them once.
    void rankAt(const std::vector<float>& zs) {
        for (std::size_t i = 0; i < zs.size(); ++i) {
            follower(i).setEnabled(false);  // stay where put
            runner(i).setPosition({runner(i).position().x, 0.0f, zs[i]});
        }
        // Two frames: the meters and the ranking run in no fixed order.
        manager().gameStart = true;
        step(2);
        manager().gameStart = false;
    }
    std::string lastRankedName() {
        return hud().sliders.back()->Player->name();
    }
    std::string text(const std::string& path) { return component<engine::Text>(path).getText(); }
};

TEST_F(Elimination, TheLastRankedRunnerIsNamedInBothTextsAndPutOut) {
    open();
    rankAt({60.0f, 40.0f, 50.0f, 30.0f});  // player first; then B (runner 2), A (runner 1), C (runner 3)
    ASSERT_EQ(lastRankedName(), runner(3).name());
    hud().EliminatedTextMethod();
    EXPECT_EQ(text("Canvas/EliminatedText"), runner(3).name());
    EXPECT_EQ(text("Canvas/EliminatedShadow"), runner(3).name());
    EXPECT_EQ(gamemanager::destroyObject, 3);
    EXPECT_TRUE(finish(3).loose);
    EXPECT_TRUE(course(3).loose);
    EXPECT_TRUE(anim(3).getBool("loose"));
    for (std::size_t i = 1; i <= 2; ++i) EXPECT_FALSE(finish(i).loose || course(i).loose) << i;
    step(1);
    EXPECT_TRUE(course(3).over);  // lost on its next tick on the course
    EXPECT_EQ(gamemanager::destroyObject, 3);
}

TEST_F(Elimination, AnEliminationWithThePlayerLastRankedPutsOutTheLastRankedAiRunner) {
    open();
    rankAt({10.0f, 40.0f, 30.0f, 50.0f});  // the player is last, runner 2 the last AI runner
    ASSERT_EQ(lastRankedName(), "Player");
    hud().EliminatedTextMethod();
    EXPECT_EQ(text("Canvas/EliminatedText"), runner(2).name());
    EXPECT_EQ(text("Canvas/EliminatedShadow"), runner(2).name());
    EXPECT_EQ(gamemanager::destroyObject, 2);
    EXPECT_TRUE(finish(2).loose);
    EXPECT_EQ(runner(0).tag(), "Player");
}

TEST_F(Elimination, ARunnerThatHasQualifiedIsNotTheOneEliminated) {
    open();
    rankAt({60.0f, 40.0f, 50.0f, 30.0f});
    runner(3).setTag("Untagged");  // runner 3 took a place already
    hud().EliminatedTextMethod();
    EXPECT_EQ(text("Canvas/EliminatedText"), runner(1).name());
    EXPECT_EQ(gamemanager::destroyObject, 1);
    EXPECT_FALSE(finish(3).loose);
}

}  // namespace
}  // namespace race
