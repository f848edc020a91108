/*
 * Steps a world by hand and checks what runs at which point of a frame: physics ticks fed by an
 * accumulator of game time, sequences resumed at the wait they asked for, delayed calls by name
 * and posted work. The fixture's component counts physics ticks, and its late-frame hook closes
 * each count, so the expected lists read as ticks per frame. The last tests use input, scripted
 * input and random numbers on their own, without a world.
 */
#include <gtest/gtest.h>

#include "TestBehaviours.h"

namespace engine::test {
namespace {

/// Counts physics ticks per frame and runs sequences on request.
class Clock : public Component {
public:
    void onPhysicsTick() override { ++ticksThisFrame; }
    void onLateFrame() override {
        perFrame.push_back(ticksThisFrame);
        ticksThisFrame = 0;
    }

    Sequence waitThenMark(double seconds) {
        co_await waitSeconds(seconds);
        // Real time is not slowed by the time scale, so a mark tells how long a wait took outside
        // the game clock.
        markedAt = time().realTime;
    }
    // The coroutine holds a reference to the log, not a copy, so the caller's vector has to
    // outlive the sequence.
    Sequence steps(std::vector<std::string>& log) {
        log.push_back("began");
        co_await waitPhysicsTick();
        log.push_back(time().inPhysicsTick ? "physics" : "not in physics");
        co_await waitNextFrame();
        log.push_back("next frame");
        co_await waitEndOfFrame();
        log.push_back("end of frame");
        co_await waitSeconds(0.0);
        log.push_back("after zero wait");
    }
    // Counts before it waits, so the first count falls at the moment of starting.
    Sequence forever(int& count) {
        for (;;) {
            ++count;
            co_await waitSeconds(0.1);
        }
    }
    void Mark() { markedAt = time().realTime; }

    int ticksThisFrame = 0;
    std::vector<int> perFrame;
    // Negative means not marked yet; tests put it back to -1 to listen for a second mark.
    double markedAt = -1.0;
};

class FrameLoop : public ::testing::Test {
protected:
    FrameLoop() : world(registry) {
        registry.add<Clock>("Clock").operation("Mark", &Clock::Mark);
        object = &world.createObject("clock");
        clock = &object->addComponent<Clock>();
        world.step(0.0f);  // runs the before-first-frame call
        // The zero-length step has already added an entry, which would shift the expected lists by
        // one.
        clock->perFrame.clear();
    }

    TypeRegistry registry;
    World world;
    Object* object;
    Clock* clock;
};

TEST_F(FrameLoop, PhysicsTicksFollowTheAccumulator) {
    // With ticks of 0.02 s, the first 0.05 s give 2 ticks and leave 0.01 s; the next frame has
    // 0.06 s, gives 3 and leaves nothing.
    for (int i = 0; i < 6; ++i) world.step(0.05f);
    EXPECT_EQ(clock->perFrame, (std::vector<int>{2, 3, 2, 3, 2, 3}));
    clock->perFrame.clear();
    // Frames shorter than a tick save up their time: two of 0.01 s make one tick.
    for (int i = 0; i < 4; ++i) world.step(0.01f);
    EXPECT_EQ(clock->perFrame, (std::vector<int>{0, 1, 0, 1}));
}

TEST_F(FrameLoop, TimeScaleSlowsGameTimeAndPhysics) {
    world.setTimeScale(0.5f);
    clock->startSequence(clock->waitThenMark(1.0));
    // One second of game time at half speed takes 2 s of real time. The limit of 300 frames, 3 s,
    // ends the loop if the mark never comes, and the tolerances below allow for about one frame.
    for (int i = 0; i < 300 && clock->markedAt < 0; ++i) world.step(0.01f);
    EXPECT_NEAR(clock->markedAt, 2.0, 0.011);
    EXPECT_NEAR(world.time().time, 1.0, 0.006);
    clock->perFrame.clear();
    for (int i = 0; i < 4; ++i) world.step(0.04f);  // 0.02 s of game time per frame
    EXPECT_EQ(clock->perFrame, (std::vector<int>{1, 1, 1, 1}));
    world.setTimeScale(0.0f);
    clock->perFrame.clear();
    world.step(0.1f);
    // At scale 0 the frame still runs its late hook, hence one entry, but no physics tick.
    EXPECT_EQ(clock->perFrame, std::vector<int>{0});
}

TEST_F(FrameLoop, FrameTimeIsCapped) {
    // Without the cap this single frame would owe 5 / 0.02 = 250 physics ticks.
    world.step(5.0f);
    EXPECT_FLOAT_EQ(world.time().deltaTime, world.time().maximumDeltaTime);
    EXPECT_EQ(clock->perFrame.back(), 12);  // 0.25 s of steps of 0.02 s, 0.01 s carried over
}

TEST_F(FrameLoop, SequencesResumeAtTheirPointsOfTheFrame) {
    std::vector<std::string> log;
    clock->startSequence(clock->steps(log));
    EXPECT_EQ(log, std::vector<std::string>{"began"});  // runs at once up to its first wait
    world.step(0.02f);
    EXPECT_EQ(log, (std::vector<std::string>{"began", "physics"}));
    // The wait for the next frame was made inside the first frame, so it ends in this one. The
    // end-of-frame wait made right after it is met within the same frame.
    world.step(0.02f);
    EXPECT_EQ(log, (std::vector<std::string>{"began", "physics", "next frame", "end of frame"}));
    // The zero wait began at the end of the second frame, too late for that frame's due waits, so
    // it ends in the third.
    world.step(0.02f);
    EXPECT_EQ(log.back(), "after zero wait");
}

TEST_F(FrameLoop, SequenceEndsWithItsObjectAndStopAllEndsIt) {
    int count = 0;
    clock->startSequence(clock->forever(count));
    for (int i = 0; i < 10; ++i) world.step(0.05f);
    EXPECT_EQ(count, 6);  // at 0, 0.1, ..., 0.5 s
    clock->stopAllSequences();
    for (int i = 0; i < 10; ++i) world.step(0.05f);
    EXPECT_EQ(count, 6);

    clock->startSequence(clock->forever(count));
    // From here clock points to a destroyed component, so only the local count may be read. The
    // restart took it from 6 to 7 at once, and the pending wait must not add more.
    world.destroyImmediate(*object);
    for (int i = 0; i < 10; ++i) world.step(0.05f);
    EXPECT_EQ(count, 7);
}

TEST_F(FrameLoop, DelayedCallRunsByNameAfterItsDelayAndSurvivesStopAll) {
    clock->invoke("Mark", 0.3f);
    // Delayed calls are kept apart from sequences: this leaves the call in place, while
    // cancelInvoke below removes it.
    clock->stopAllSequences();
    for (int i = 0; i < 10; ++i) world.step(0.05f);
    EXPECT_NEAR(clock->markedAt, 0.3, 1e-6);
    clock->markedAt = -1;
    clock->invoke("Mark", 0.1f);
    clock->cancelInvoke();
    for (int i = 0; i < 10; ++i) world.step(0.05f);
    EXPECT_LT(clock->markedAt, 0);
}

TEST_F(FrameLoop, TenThousandWaitsResumeInOrder) {
    std::vector<int> order;
    struct Waiter : Component {
        Sequence run(std::vector<int>& out, int id, double delay) {
            co_await waitSeconds(delay);
            out.push_back(id);
        }
    };
    auto& waiter = object->addComponent<Waiter>();
    // Ids with the same last digit share a delay, which gives ten groups of 1000 from 0 to 0.09 s;
    // the 20 frames below cover the longest.
    for (int i = 0; i < 10000; ++i) waiter.startSequence(waiter.run(order, i, (i % 10) * 0.01));
    for (int i = 0; i < 20; ++i) world.step(0.01f);
    ASSERT_EQ(order.size(), 10000u);
    for (std::size_t i = 1; i < order.size(); ++i) {
        const int a = order[i - 1], b = order[i];
        // Due time decides first and starting order breaks ties, so the ids run 0, 10, 20 up to
        // 9990, then 1, 11 and so on.
        ASSERT_TRUE(a % 10 < b % 10 || (a % 10 == b % 10 && a < b)) << a << " before " << b;
    }
}

TEST_F(FrameLoop, ZeroWaitsTakeTheirTurnAmongTimedWaitsByDueTime) {
    // A zero wait started in a frame tick is due in that frame, after a timed
    // wait that fell due earlier in game time; waiting zero again inside the
    // due phase waits for the next frame.
    struct Starter : Component {
        void onFrame() override {
            // Started in the second frame, at 0.02 s of game time. The sequence runs at once up to
            // its first wait, so "zero started" is logged ahead of the timed one.
            if (++frames == 2) startSequence(zeroTwice());
        }
        Sequence timed() {
            co_await waitSeconds(0.015);
            log.push_back("timed");
        }
        Sequence zeroTwice() {
            log.push_back("zero started");
            co_await waitSeconds(0.0);
            log.push_back("zero");
            co_await waitSeconds(0.0);
            log.push_back("zero again");
        }
        int frames = 0;
        std::vector<std::string> log;
    };
    auto& starter = object->addComponent<Starter>();
    starter.startSequence(starter.timed());
    world.step(0.01f);
    // Only 0.01 s has passed and the timed wait is due at 0.015 s.
    EXPECT_TRUE(starter.log.empty());
    world.step(0.01f);
    // The timed wait was due at 0.015 s and the zero wait at 0.02 s, so the timed one goes first.
    EXPECT_EQ(starter.log, (std::vector<std::string>{"zero started", "timed", "zero"}));
    world.step(0.01f);
    EXPECT_EQ(starter.log.back(), "zero again");
    EXPECT_EQ(world.scheduler().queued(), 0u);
}

TEST_F(FrameLoop, PostedWorkRunsOnTheNextFrame) {
    int ran = 0;
    // Posting queues the work even from this same thread; it does not run inside the call.
    world.mainThread().post([&] { ++ran; });
    EXPECT_EQ(ran, 0);
    world.step(0.01f);
    EXPECT_EQ(ran, 1);
}

TEST(InputFrames, PressHeldAndReleasedPerFrame) {
    Input input;
    input.beginFrame(0);
    EXPECT_FALSE(input.held());
    input.push({TouchEvent::Kind::Down});
    // Pushed events take effect at the next beginFrame, which also clears the pressed and released
    // marks of the frame before.
    input.beginFrame(0);
    EXPECT_TRUE(input.pressed());
    EXPECT_TRUE(input.held());
    input.beginFrame(0);
    EXPECT_FALSE(input.pressed());
    EXPECT_TRUE(input.held());
    input.push({TouchEvent::Kind::Up});
    input.beginFrame(0);
    EXPECT_TRUE(input.released());
    EXPECT_FALSE(input.held());
    // A tap between two frames is pressed, held and released in one frame.
    input.push({TouchEvent::Kind::Down});
    input.push({TouchEvent::Kind::Up});
    input.beginFrame(0);
    EXPECT_TRUE(input.pressed() && input.held() && input.released());
}

TEST(InputScript, ParsesAndPlaysAtItsTimes) {
    std::string error;
    // The comment and the empty line are skipped; the two entries are the press and the release.
    auto script = ScriptedInput::parse("# start\n1.0 press\n2.5 release\n\n", error);
    ASSERT_TRUE(script) << error;
    Input input;
    input.setSource(std::make_shared<ScriptedInput>(*script));
    input.beginFrame(0.5);
    EXPECT_FALSE(input.held());
    // An entry due exactly at the frame's time is already played.
    input.beginFrame(1.0);
    EXPECT_TRUE(input.pressed());
    input.beginFrame(2.0);
    EXPECT_TRUE(input.held());
    // No frame falls on 2.5, so the first one after it plays the release.
    input.beginFrame(2.6);
    EXPECT_TRUE(input.released());

    // Times must not go back: in the third case each line is valid alone, and the second is blamed
    // for coming before the first.
    const std::pair<const char*, const char*> bad[] = {
        {"x press", "line 1"}, {"1 jump", "line 1"}, {"2 press\n1 release", "line 2"},
        {"1 press now", "line 1"}, {"-1 press", "line 1"}};
    for (const auto& [text, where] : bad) {
        std::string message;
        EXPECT_FALSE(ScriptedInput::parse(text, message)) << text;
        EXPECT_NE(message.find(where), std::string::npos) << message;
    }
}

TEST(RandomNumbers, SeededIntegersAreHalfOpenAndRealsClosed) {
    // Equal seeds give equal draws only while both generators are asked for the same kinds of
    // numbers in the same order.
    Random a(7), b(7);
    bool sawLow = false, sawHigh = false;
    for (int i = 0; i < 2000; ++i) {
        const int n = a.range(0, 3);
        EXPECT_EQ(n, b.range(0, 3));
        ASSERT_GE(n, 0);
        ASSERT_LT(n, 3);
        sawLow |= n == 0;
        sawHigh |= n == 2;
        const float f = a.range(1.0f, 2.0f);
        EXPECT_EQ(f, b.range(1.0f, 2.0f));
        ASSERT_GE(f, 1.0f);
        ASSERT_LE(f, 2.0f);
    }
    EXPECT_TRUE(sawLow && sawHigh);
    // Equal ends would leave a half-open range empty; that single value is returned instead.
    EXPECT_EQ(a.range(5, 5), 5);
    EXPECT_EQ(a.range(2.0f, 2.0f), 2.0f);
}

}  // namespace
}  // namespace engine::test
