/*
 * Checks a sound source by its play count and playing state. The fixture loads a scene with two
 * sources in opposite setups and steps once, so tests begin after the automatic start: "runner" is
 * switched off and loops, "hud" is on but told not to play by itself. The tests then switch, play
 * and stop them, or load another scene that must be refused.
 */
#include <gtest/gtest.h>

#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioTypes.h"
#include "platform/core/TestBehaviours.h"

namespace engine::test {
namespace {

class AudioSourceTest : public ::testing::Test {
protected:
    AudioSourceTest() : world(registry) {
        registerAudioTypes(registry);
        const auto error = world.openSceneFile(files.write("scene.json", R"({"objects": [
            {"name": "runner", "components": [
                {"type": "AudioSource", "enabled": false, "clip": "hit", "loop": true}]},
            {"name": "hud", "components": [
                {"type": "AudioSource", "clip": "click", "playOnAwake": false, "volume": 0.5}]}]})"));
        // ASSERT cannot be used in a constructor, so a failed load is reported here and the body
        // goes on.
        EXPECT_FALSE(error) << *error;
        world.step(0.02f);
    }

    // Both lookups are dereferenced, so the name must belong to an object of the loaded scene that
    // has an AudioSource.
    AudioSource& source(const char* object) { return *world.find(object)->getComponent<AudioSource>(); }

    TypeRegistry registry;
    World world;
    SceneFiles files;
};

TEST_F(AudioSourceTest, SwitchingOnPlaysTheClipOnceAndSwitchingOffSilencesIt) {
    AudioSource& hit = source("runner");
    EXPECT_FALSE(hit.isPlaying());
    hit.play();  // switched off: nothing
    EXPECT_EQ(hit.playCount(), 0);

    hit.setEnabled(true);
    world.step(0.02f);
    EXPECT_TRUE(hit.isPlaying());
    EXPECT_EQ(hit.playCount(), 1);

    hit.setEnabled(false);
    EXPECT_FALSE(hit.isPlaying());
    hit.setEnabled(true);
    world.step(0.02f);
    EXPECT_TRUE(hit.isPlaying());
    EXPECT_EQ(hit.playCount(), 1);  // a looping clip goes on, it is not restarted
}

TEST_F(AudioSourceTest, PlayAndStopAreCountedAndCallableByName) {
    AudioSource& click = source("hud");
    EXPECT_FALSE(click.isPlaying());  // no play on awake
    EXPECT_TRUE(click.callOperation("Play"));
    // A second play without a stop in between still counts, which brings the total to 2.
    click.play();
    EXPECT_TRUE(click.isPlaying());
    EXPECT_EQ(click.playCount(), 2);
    EXPECT_TRUE(click.callOperation("Stop"));
    EXPECT_FALSE(click.isPlaying());
    // An inactive object keeps its source silent just as a disabled component does, so the count
    // stays at 2.
    click.object().setActive(false);
    click.play();
    EXPECT_EQ(click.playCount(), 2);
}

TEST_F(AudioSourceTest, VolumeOutOfRangeIsRefused) {
    const auto error = world.openSceneFile(files.write("bad.json", R"({"objects": [{"name": "o",
        "components": [{"type": "AudioSource", "volume": 1.5}]}]})"));
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("volume"), std::string::npos) << *error;
}

}  // namespace
}  // namespace engine::test
