/*
 * Checks a world that is not playing: behaviours are created, started and asked to draw a preview,
 * but get no ticks, and game time stands still. The test edits fields through the world, refreshes
 * the preview and then advances a sequence by hand.
 */
#include <gtest/gtest.h>

#include "TestBehaviours.h"
#include "platform/core/DebugDraw.h"

namespace engine::test {
namespace {

/// Draws a red line from its object to the origin; counts field edits.
class Previewer : public Recorder {
public:
    void onDrawPreview(DebugDraw& draw) override {
        draw.setColor({1, 0, 0, 1});
        draw.line(object().position(), {0, 0, 0});
        draw.wireCube(object().position(), glm::vec3(size));
    }
    void onFieldsEdited() override { ++edits; }
    Sequence walk(std::vector<int>& steps) {
        for (int i = 0; i < 3; ++i) {
            steps.push_back(i);
            co_await waitSeconds(100.0);  // not honoured when stepped by hand
        }
    }
    float size = 1.0f;
    int edits = 0;
};

TEST(EditingMode, BehavioursGetCreationStartPreviewAndFieldEditsButNoTicks) {
    TypeRegistry registry;
    registerTestTypes(registry);
    registry.add<Previewer>("Previewer").base<Recorder>().field("size", &Previewer::size);
    World world(registry);
    world.setPlaying(false);
    // The list is static and shared by the tests of this program, so it is emptied before the
    // object is made.
    calls().clear();
    Object& o = world.createObject("p");
    o.setPosition({3, 0, 0});
    auto& previewer = o.addComponent<Previewer>();
    world.step(0.1f);
    // The whole list is compared, so a frame, physics or late call would fail here too.
    EXPECT_EQ(calls(), (std::vector<std::string>{"p.create", "p.start"}));
    ASSERT_EQ(world.debugDraw().lines().size(), 1u);
    EXPECT_EQ(world.debugDraw().lines()[0].color, glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(world.debugDraw().lines()[0].from, glm::vec3(3, 0, 0));
    EXPECT_DOUBLE_EQ(world.time().time, 0.0);

    // editField returns an error or nothing, so false means that the edit was accepted.
    EXPECT_FALSE(world.editField(previewer, "size", 2.5));
    EXPECT_EQ(previewer.edits, 1);
    world.editorRefresh();
    // The first cube already has the new size, so a refresh replaces the old drawing instead of
    // adding to it.
    EXPECT_EQ(world.debugDraw().cubes().at(0).size, glm::vec3(2.5f));
    EXPECT_TRUE(world.editField(previewer, "size", "big"));
    EXPECT_TRUE(world.editField(previewer, "nope", 1));
    EXPECT_TRUE(world.editField(previewer, "target", "p"));  // references are not edited so

    std::vector<int> steps;
    Sequence kept = previewer.walk(steps);  // kept, not started
    EXPECT_TRUE(steps.empty());
    // Each of the first three advances runs to the next wait, pushing 0, 1 and 2.
    EXPECT_TRUE(kept.advance());
    EXPECT_TRUE(kept.advance());
    EXPECT_TRUE(kept.advance());
    EXPECT_FALSE(kept.advance());  // the fourth advance ends it
    EXPECT_EQ(steps, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(kept.done());
    world.destroyImmediate(o);
    EXPECT_EQ(calls().back(), "p.destroy");
}

}  // namespace
}  // namespace engine::test
