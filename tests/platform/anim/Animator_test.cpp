/*
 * Checks an animator by stepping a world by hand: flags switched on and off choose the current
 * clip, a clock scaled by speed measures clip time, and events call a named operation once that
 * clock reaches their time. The first fixture builds the runner in code and counts the calls that
 * arrive at the parent object. The second writes a scene file and loads it, so the same behaviour
 * is reached through parsed fields. Frames have a fixed length, so an expected clip time is frames
 * times frame length times speed.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/anim/AnimTypes.h"
#include "platform/anim/Animator.h"
#include "platform/core/Log.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"

namespace engine {
namespace {

/// Stands in for the runner's behaviours that own the animation operations.
class JumpReceiver : public Component {
public:
    void JumpStartAnim() { ++starts; }
    void JumpEndAnim() { ++ends; }
    int starts = 0;
    int ends = 0;
};

// Both fixtures call this before they make or load a component. Events find their operation by the
// string given here, so it has to match the one in addEvent and in the scene text.
void registerTypes(TypeRegistry& registry) {
    registerAnimTypes(registry);
    registry.add<JumpReceiver>("JumpReceiver")
        .operation("JumpStartAnim", &JumpReceiver::JumpStartAnim)
        .operation("JumpEndAnim", &JumpReceiver::JumpEndAnim);
}

// Four frames make up the 0.4 s of the jump-end event. 0.1 has no exact binary value, which is why
// summed clip times are compared with a tolerance.
constexpr float kFrame = 0.1f;

/// A runner with its model (child 0) driven by an animator; the jump-end
/// event is due 0.4 s of animation time after "jump" turns on.
class AnimatorTest : public ::testing::Test {
protected:
    AnimatorTest() : world(registry) {
        registerTypes(registry);
        Object& runner = world.createObject("Runner");
        receiver = &runner.addComponent<JumpReceiver>();
        // The receiver sits on the parent and no target is named, so a counted call shows that the
        // event went from the model up to the runner.
        animator = &world.createObject("Model", &runner).addComponent<Animator>();
        animator->addEvent({"jump", 0.4f, "JumpEndAnim"});
        world.step(kFrame);  // starts everything; the animation clock begins here
    }

    void frames(int count) {
        for (int i = 0; i < count; ++i) world.step(kFrame);
    }
    // Reads the end calls alone; in this fixture no event is set up for JumpStartAnim.
    int fired() const { return receiver->ends; }

    // Declared before the world, which is constructed from it: members are built in this order and
    // destroyed in reverse, so the registry outlives the world.
    TypeRegistry registry;
    World world;
    JumpReceiver* receiver = nullptr;
    Animator* animator = nullptr;
};

TEST_F(AnimatorTest, FlagsPickTheCurrentClip) {
    EXPECT_FALSE(animator->getBool("run"));  // unknown flags read false
    EXPECT_EQ(animator->currentClip(), "idle");

    // No flag has been declared, so a name not seen before is accepted and setBool returns true.
    EXPECT_TRUE(animator->setBool("run", true));
    frames(2);
    EXPECT_EQ(animator->currentClip(), "run");
    // Two frames of 0.1 s at speed 1, counted from the turn-on and not from the step in the
    // constructor.
    EXPECT_NEAR(animator->clipTime(), 0.2f, 1e-5f);

    animator->setBool("crouch", true);  // the latest flag on wins, its clip starts at 0
    EXPECT_EQ(animator->currentClip(), "crouch");
    EXPECT_FLOAT_EQ(animator->clipTime(), 0.0f);
    animator->setBool("run", true);  // already on: not a new turn-on
    EXPECT_EQ(animator->currentClip(), "crouch");

    // One frame of crouch passes first. By now run has been on for 0.3 s, so the zero clip time
    // below shows that its clip starts over instead of catching up.
    frames(1);
    animator->setBool("crouch", false);  // back to the flag still on
    EXPECT_EQ(animator->currentClip(), "run");
    EXPECT_FLOAT_EQ(animator->clipTime(), 0.0f);
    animator->setBool("run", false);
    EXPECT_EQ(animator->currentClip(), "idle");
    EXPECT_FALSE(animator->getBool("crouch"));
}

TEST_F(AnimatorTest, DeclaredFlagsRefuseOthersOnce) {
    // Declaring a single flag is enough to turn the name check on: from here a name outside the
    // declared set is refused.
    animator->declareFlag("run");
    LogCapture log;
    EXPECT_TRUE(animator->setBool("run", true));
    EXPECT_FALSE(animator->setBool("Run", true));
    EXPECT_FALSE(animator->setBool("Run", false));
    EXPECT_FALSE(animator->getBool("Run"));
    // Three calls used the undeclared name, two sets and one read, yet one line is logged. The
    // name differs from "run" in case alone, so the comparison is case-sensitive.
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines().front().find("\"Run\""), std::string::npos);
}

TEST_F(AnimatorTest, SpeedScalesTheClockAndOffFreezesIt) {
    animator->setBool("run", true);
    animator->setSpeed(1.5f);
    frames(2);
    // 2 frames * 0.1 s * speed 1.5 = 0.3 s.
    EXPECT_NEAR(animator->clipTime(), 0.3f, 1e-5f);

    animator->setEnabled(false);
    const double frozen = animator->animationTime();
    frames(3);
    // Compared exactly, because nothing at all may be added to the clock while the animator is
    // off.
    EXPECT_EQ(animator->animationTime(), frozen);
    EXPECT_TRUE(animator->setBool("swim", true));  // flags are still taken while off
    EXPECT_EQ(animator->currentClip(), "swim");

    animator->setEnabled(true);
    frames(1);
    // Swim was turned on at the frozen time, so one frame at speed 1.5 gives 0.1 * 1.5 = 0.15 s;
    // the three frames spent off add nothing.
    EXPECT_NEAR(animator->clipTime(), 0.15f, 1e-5f);
    // Set from code, a negative speed becomes 0; as a scene field it makes the load fail, as the
    // last test here shows.
    animator->setSpeed(-2.0f);
    EXPECT_EQ(animator->speed(), 0.0f);
}

TEST_F(AnimatorTest, EventFiresOnceAtItsAnimationTime) {
    animator->setBool("jump", true);
    frames(3);
    EXPECT_EQ(fired(), 0);
    frames(1);  // 0.4 s
    ASSERT_EQ(fired(), 1);
    // Jump stays on for ten more frames, far past another 0.4 s, so the event does not repeat
    // while its flag is held.
    frames(10);
    EXPECT_EQ(fired(), 1);  // one turn-on, one call

    // No frame runs between off and on, and that still counts as a new turn-on: the 0.4 s are
    // measured afresh and take four more frames.
    animator->setBool("jump", false);
    animator->setBool("jump", true);  // a new turn-on arms it again
    frames(4);
    EXPECT_EQ(fired(), 2);
}

TEST_F(AnimatorTest, EventStretchesWithSpeedAndFreezesWhileOff) {
    animator->setSpeed(2.0f);
    animator->setBool("jump", true);
    frames(1);
    EXPECT_EQ(fired(), 0);
    frames(1);  // 0.2 s of game time is 0.4 s of animation
    EXPECT_EQ(fired(), 1);

    animator->setSpeed(1.0f);
    animator->setBool("jump", false);
    animator->setBool("jump", true);
    // Two frames at speed 1 bring the jump to 0.2 s. The ten frames off leave it there, the next
    // one makes 0.3 s, still too early, and the last one reaches 0.4 s.
    frames(2);
    animator->setEnabled(false);
    frames(10);
    EXPECT_EQ(fired(), 1);
    animator->setEnabled(true);
    frames(1);
    EXPECT_EQ(fired(), 1);
    frames(1);
    EXPECT_EQ(fired(), 2);
}

TEST_F(AnimatorTest, EventIsCancelledWhenItsFlagDrops) {
    animator->setBool("jump", true);
    // At 0.3 s the event is one frame short of firing; dropping the flag now must remove it for
    // good, not just delay it.
    frames(3);
    animator->setBool("jump", false);
    frames(10);
    EXPECT_EQ(fired(), 0);
}

/// Scene files written to a temporary folder.
class AnimatorSceneTest : public ::testing::Test {
protected:
    AnimatorSceneTest() : world(registry) {
        registerTypes(registry);
        // The process id keeps test programs running at the same time out of each other's folder.
        folder = std::filesystem::temp_directory_path() / ("anim-scenes-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
    }
    ~AnimatorSceneTest() override {
        // With an error code remove_all reports a failure instead of throwing, and a destructor
        // must not throw.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    /// Opens a scene of a runner whose model has an animator with these fields.
    std::optional<std::string> open(const std::string& animatorFields) {
        // The fields are pasted in after a comma, so they must be at least one "key": value pair
        // without a trailing comma.
        const std::string text = R"({"name": "Test", "objects": [
            {"name": "Target", "components": [{"type": "JumpReceiver"}]},
            {"name": "Runner", "components": [{"type": "JumpReceiver"}],
             "children": [{"name": "Model", "components": [{"type": "Animator", )" +
                                 animatorFields + "}]}]}]}";
        const auto path = (folder / "level.json").string();
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before the scene is opened.
        std::ofstream(path) << text;
        return world.openSceneFile(path);
    }

    TypeRegistry registry;
    World world;
    std::filesystem::path folder;
};

TEST_F(AnimatorSceneTest, EventsFromTheSceneReachTheirTarget) {
    const auto error = open(R"("flags": ["jump", "run"], "speed": 1.5,
        "events": [{"flag": "jump", "time": 0.0, "operation": "JumpStartAnim"},
                   {"flag": "jump", "time": 0.3, "operation": "JumpEndAnim"}],
        "eventTarget": "Target")");
    ASSERT_FALSE(error) << *error;
    auto* animator = world.find("Runner/Model")->getComponent<Animator>();
    auto* target = world.find("Target")->getComponent<JumpReceiver>();
    auto* runner = world.find("Runner")->getComponent<JumpReceiver>();
    EXPECT_FLOAT_EQ(animator->speed(), 1.5f);
    // The "flags" list of the scene has the same effect as declareFlag.
    EXPECT_FALSE(animator->setBool("swim", true));  // not a listed flag

    world.step(kFrame);
    animator->setBool("jump", true);
    world.step(kFrame);
    // After one frame the jump is 0.1 * 1.5 = 0.15 s old: the event at 0.0 is due, the one at 0.3
    // is not.
    EXPECT_EQ(target->starts, 1);
    EXPECT_EQ(target->ends, 0);
    world.step(kFrame);  // 0.3 s of animation at speed 1.5
    EXPECT_EQ(target->ends, 1);
    // A named target replaces the parent as receiver, so the runner's own JumpReceiver gets
    // neither call.
    EXPECT_EQ(runner->starts + runner->ends, 0);
}

TEST_F(AnimatorSceneTest, BadAnimatorFieldsRefuseTheFile) {
    struct Case {
        const char* fields;
        const char* message;  // part of the refusal
    };
    // Each row breaks one rule. The row with flags "run" and an event for "jump" is a check across
    // two fields, each of which would be valid alone.
    const Case cases[] = {
        {R"("events": [{"flag": "jump", "time": -1, "operation": "JumpEndAnim"}])",
         R"(field "events": element 0: "time": expected seconds >= 0)"},
        {R"("events": [{"flag": "jump", "time": "soon", "operation": "JumpEndAnim"}])",
         R"("time": expected a number)"},
        {R"("events": [{"flag": "jump", "time": 0.4}])", R"(needs "operation")"},
        {R"("events": [{"flag": "jump", "time": 0.4, "operation": "JumpEndAnim", "when": 1}])",
         R"(unknown key "when")"},
        {R"("events": [{"flag": "", "time": 0.4, "operation": "JumpEndAnim"}])",
         R"("flag": expected a non-empty string)"},
        {R"("flags": ["run"], "events": [{"flag": "jump", "time": 0.4, "operation": "JumpEndAnim"}])",
         R"(flag "jump" is not one of the controller's flags)"},
        {R"("flags": ["run", "run"])", R"(flag "run" is listed twice)"},
        {R"("speed": -1)", R"(field "speed": must be 0 or more)"},
    };
    for (const Case& c : cases) {
        const auto error = open(c.fields);
        ASSERT_TRUE(error) << c.fields;
        EXPECT_NE(error->find(c.message), std::string::npos) << *error;
        // Besides the reason, the message has to give the path of the object, so that the faulty
        // entry can be found in a large scene.
        EXPECT_NE(error->find("Runner/Model"), std::string::npos) << *error;
    }
}

}  // namespace
}  // namespace engine
