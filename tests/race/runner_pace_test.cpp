#include <gtest/gtest.h>

#include "RoundFixture.h"
#include "platform/core/TypeRegistry.h"
#include "race/RunnerPace.h"
#include "race/playerScript.h"

namespace race::test {
namespace {

using RunnerPaceTest = RoundScene;

/// Calls every operation a course event can call without an object on the
/// runner's behaviour and compares the follow speed it leaves with the speed
/// the behaviour tells the level checks, so the two cannot drift apart.
void expectEachOperationSetsTheSpeedItTells(engine::Component& behaviour, engine::SplineFollower& follower) {
    const auto& pace = dynamic_cast<const RunnerPace&>(behaviour);
    int told = 0;
    for (const engine::OperationInfo& op : behaviour.typeInfo()->operations) {
        if (op.arg != engine::ArgKind::None) continue;
        constexpr float kUntouched = -1.0f;
        follower.followSpeed = kUntouched;
        ASSERT_TRUE(behaviour.callOperation(op.name));
        EXPECT_EQ(follower.followSpeed, pace.speedAfter(op.name).value_or(kUntouched)) << op.name;
        told += pace.speedAfter(op.name) ? 1 : 0;
    }
    EXPECT_GE(told, 5) << "the crawl, slow-down and jump entry points all set a speed";
}

TEST_F(RunnerPaceTest, TheSpeedsARunnerTellsAreTheSpeedsItsOperationsAndZonesSet) {
    open();
    engine::Component& player = *runner(0).getComponent<playerScript>();
    engine::Component& ai = course(1);
    expectEachOperationSetsTheSpeedItTells(player, follower(0));
    expectEachOperationSetsTheSpeedItTells(ai, follower(1));

    for (auto [behaviour, i] : {std::pair<engine::Component*, std::size_t>{&player, 0}, {&ai, 1}})
        for (const char* zone : {"Pool", "PoolExit"}) {
            follower(i).followSpeed = -1.0f;
            behaviour->onTriggerEnter(component<engine::Collider>(zone));
            EXPECT_EQ(follower(i).followSpeed, dynamic_cast<const RunnerPace&>(*behaviour).speedInZone(object(zone).tag()))
                << zone << ", runner " << i;
        }
}

}  // namespace
}  // namespace race::test
