/*
 * Checks the spectators' wave by stepping a session in fixed 0.02 s frames and reading the
 * children's heights. Each test builds a row of spectators, sets gameStart on the manager when the
 * wave should run, and derives the order of hops from who is off the ground. The manager belongs
 * to the session's world, so the fixture keeps only a plain pointer to it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ai/crowd.h"
#include "apps/sim/session/GameSession.h"
#include "race/gamemanager.h"

namespace ai {
namespace {

/// A session and a crowd of spectators standing in a row, built in code.
class Crowd : public ::testing::Test {
protected:
    // gamemanager has static members that outlive a test, so the round state is reset before the
    // new manager is made.
    Crowd() : session({}) {
        race::gamemanager::resetRoundState();
        manager = &world().createObject("GameManager").addComponent<race::gamemanager>();
    }

    engine::World& world() { return session.world(); }

    crowd& makeCrowd(int spectators) {
        engine::Object& stand = world().createObject("Crowd");
        for (int i = 0; i < spectators; ++i)
            world().createObject("Fan", &stand).setLocalPosition({static_cast<float>(i), 0.0f, 5.0f});
        // Added last, so the whole row exists before the crowd component can look at its children.
        return stand.addComponent<crowd>();
    }

    /// Steps 0.02 s frames and notes which spectator is off the ground in each.
    std::vector<int> hops(const crowd& c, int frames) {
        std::vector<int> order;
        for (int f = 0; f < frames; ++f) {
            world().step(0.02f);
            for (std::size_t i = 0; i < c.object().childCount(); ++i) {
                if (c.object().child(i)->localPosition().y <= 1e-6f) continue;
                const int hopping = static_cast<int>(i);
                // Frames of the same hop collapse into one entry. Two hops in a row by one
                // spectator would collapse too, so the lone spectator's test counts take-offs
                // instead.
                if (order.empty() || order.back() != hopping) order.push_back(hopping);
            }
        }
        return order;
    }

    race_app::GameSession session;
    race::gamemanager* manager = nullptr;
};

TEST_F(Crowd, NobodyHopsBeforeTheRaceStarts) {
    crowd& c = makeCrowd(3);
    // 100 frames are 2 s, time for six hops if the wave were running.
    EXPECT_TRUE(hops(c, 100).empty());
}

TEST_F(Crowd, SpectatorsHopOneUnitInChildOrderAndTheWaveStartsAgainAfterTheLast) {
    crowd& c = makeCrowd(3);
    world().step(0.02f);
    manager->gameStart = true;
    float highest = 0.0f;
    std::vector<int> order;
    for (int f = 0; f < 200; ++f) {
        const auto some = hops(c, 1);
        if (!some.empty() && (order.empty() || order.back() != some.front())) order.push_back(some.front());
        for (std::size_t i = 0; i < 3; ++i)
            highest = std::max(highest, c.object().child(i)->localPosition().y);
    }
    // A hop is 16 frames of 0.02 s (1 unit up and down at 7 a second): 200 frames
    // hold three waves and a bit.
    const std::vector<int> expected = {0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1};
    // Eleven hops of 16 frames take 176 of the 200 frames; later hops may follow, so only the
    // start is compared.
    ASSERT_GE(order.size(), expected.size());
    EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + static_cast<long>(expected.size())), expected);
    // A frame moves 0.14, and seven or eight of them make 0.98 or 1.12, so exactly 1 shows that
    // the top is clamped.
    EXPECT_FLOAT_EQ(highest, 1.0f);
    for (std::size_t i = 0; i < 3; ++i) {
        const glm::vec3 at = c.object().child(i)->localPosition();
        EXPECT_FLOAT_EQ(at.x, static_cast<float>(i));
        EXPECT_FLOAT_EQ(at.z, 5.0f);
    }
}

TEST_F(Crowd, ALoneSpectatorHopsAgainAndAgain) {
    crowd& c = makeCrowd(1);
    world().step(0.02f);
    manager->gameStart = true;
    int takeOffs = 0;
    bool up = false;
    for (int f = 0; f < 100; ++f) {
        world().step(0.02f);
        const bool nowUp = c.object().child(0)->localPosition().y > 1e-6f;
        if (nowUp && !up) ++takeOffs;
        up = nowUp;
    }
    EXPECT_GE(takeOffs, 6);  // 2 s at 0.32 s a hop
}

TEST_F(Crowd, AHopEndsAtTheRestPositionTakenWhenItBegan) {
    crowd& c = makeCrowd(2);
    world().step(0.02f);
    manager->gameStart = true;
    engine::Object& first = *c.object().child(0);
    world().step(0.02f);
    first.setLocalPosition(first.localPosition() + glm::vec3(0.0f, 0.0f, 3.0f));  // moved mid-hop
    while (c.childno == 0) world().step(0.02f);
    // childno has left 0, so the first hop is over; z is back at 5 and not at the shifted 8.
    EXPECT_FLOAT_EQ(first.localPosition().x, 0.0f);
    EXPECT_FLOAT_EQ(first.localPosition().y, 0.0f);
    EXPECT_FLOAT_EQ(first.localPosition().z, 5.0f);
}

}  // namespace
}  // namespace ai
