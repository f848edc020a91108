/*
 * Drives a World through short scenes and hand-built objects and checks when component hooks run,
 * when objects come and go, and how transforms follow their parents. Recorder components add
 * entries such as "a.start" to one list reached through calls(); a test steps the world and
 * compares the list, so order matters as much as content. That list is shared between tests, hence
 * the clear in the fixture and again before a step under test. Steps add up towards fixed physics
 * ticks of 0.02 s, while frame and late ticks come once a step.
 */
#include <gtest/gtest.h>

#include <functional>

#include "TestBehaviours.h"

namespace engine::test {
namespace {

class Lifecycle : public ::testing::Test {
protected:
    // The world gets the registry while it is still empty; the test types registered in the body
    // are found later because both look at the same object. registry must therefore stay declared
    // before world, which also makes it outlive the world.
    Lifecycle() : world(registry) {
        registerTestTypes(registry);
        calls().clear();
    }

    /// Loads a scene from JSON text.
    void open(const std::string& json) {
        // An engaged result is the message of a refused load, an empty one means success. ASSERT
        // leaves only this helper on failure, so the calling test still runs on.
        const auto error = world.openSceneFile(files.write("scene.json", json));
        ASSERT_FALSE(error) << *error;
    }

    std::vector<std::string> callsMatching(const std::string& suffix) const {
        std::vector<std::string> found;
        for (const auto& c : calls())
            if (c.ends_with(suffix)) found.push_back(c);
        return found;
    }

    TypeRegistry registry;
    World world;
    SceneFiles files;
};

TEST_F(Lifecycle, AllCreationCallsOfASceneComeBeforeAnyStartAndStartsBeforeTicks) {
    open(R"({"objects": [
        {"name": "a", "components": [{"type": "Recorder"}],
         "children": [{"name": "a1", "components": [{"type": "Recorder"}]}]},
        {"name": "b", "components": [{"type": "Recorder"}]}]})");
    EXPECT_EQ(calls(), (std::vector<std::string>{"a.create", "a1.create", "b.create"}));
    // One step of 0.02 s is exactly one physics tick. Each phase runs over all three objects,
    // parent before child, before the next phase begins.
    world.step(0.02f);
    EXPECT_EQ(calls(), (std::vector<std::string>{"a.create", "a1.create", "b.create", "a.start",
                                                 "a1.start", "b.start", "a.physics", "a1.physics",
                                                 "b.physics", "a.frame", "a1.frame", "b.frame",
                                                 "a.late", "a1.late", "b.late"}));
}

TEST_F(Lifecycle, DisabledBehaviourIsCreatedButStartsOnlyWhenEnabled) {
    open(R"({"objects": [{"name": "a", "components": [{"type": "Recorder", "enabled": false}]}]})");
    // 0.05 s is two physics ticks with 0.01 s left over, yet nothing is recorded, because a
    // disabled behaviour gets neither its start nor ticks.
    world.step(0.05f);
    EXPECT_EQ(calls(), std::vector<std::string>{"a.create"});
    world.find("a")->getComponent<Recorder>()->setEnabled(true);
    world.step(0.01f);  // the accumulator holds 0.02 s now: one physics tick
    EXPECT_EQ(calls(),
              (std::vector<std::string>{"a.create", "a.start", "a.physics", "a.frame", "a.late"}));
}

TEST_F(Lifecycle, InactiveObjectIsCreatedWhenFirstActivated) {
    open(R"({"objects": [{"name": "root", "children": [
        {"name": "off", "active": false, "components": [{"type": "Recorder"}]}]}]})");
    world.step(0.01f);
    EXPECT_TRUE(calls().empty());
    Object* off = world.roots().front()->child(0);
    off->setActive(true);
    // The creation hook runs inside setActive, before any step; the start waits for the next step.
    EXPECT_EQ(calls(), std::vector<std::string>{"off.create"});
    world.step(0.01f);
    EXPECT_EQ(calls(), (std::vector<std::string>{"off.create", "off.start", "off.physics",
                                                 "off.frame", "off.late"}));
    // Switching off and on again must not repeat creation or start: both happen once in a
    // component's life.
    off->setActive(false);
    off->setActive(true);
    world.step(0.01f);
    EXPECT_EQ(callsMatching("create").size(), 1u);
    EXPECT_EQ(callsMatching("start").size(), 1u);
}

TEST_F(Lifecycle, HiddenParentStopsTicksOfChildren) {
    open(R"({"objects": [{"name": "p", "children": [
        {"name": "c", "components": [{"type": "Recorder"}]}]}]})");
    world.step(0.01f);
    // Only the parent is switched off; the child's own flag stays as it was, and its ticks stop
    // all the same.
    world.find("p")->setActive(false);
    calls().clear();
    world.step(0.01f);
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(world.find("c"), nullptr);  // find sees active objects only
}

/// Runs a piece of test code as its frame tick.
class FrameAction : public Component {
public:
    void onFrame() override {
        // The first step in the test below runs before an action is set, and calling an empty
        // std::function throws.
        if (action) action();
    }
    std::function<void()> action;
};

// What an earlier frame tick switches on or off counts for the ticks after it
// in the same frame: disabled, destroyed, deactivated with a parent, moved
// under an inactive parent, and switched back on.
TEST_F(Lifecycle, ChangesMadeByATickApplyToTheLaterTicksOfTheSameFrame) {
    // first is made before the others so that its frame tick runs ahead of theirs; the changes it
    // makes can then still reach them in the same frame.
    Object& first = world.createObject("first");
    Object& hidden = world.createObject("hidden");
    Object& disabled = world.createObject("disabled");
    Object& destroyed = world.createObject("destroyed");
    Object& parent = world.createObject("parent");
    Object& child = world.createObject("child", &parent);
    Object& moved = world.createObject("moved");
    Object& shelf = world.createObject("shelf");
    Object& back = world.createObject("back");
    auto& action = first.addComponent<FrameAction>();
    // Recorders tick in the order they are added here. moved keeps its place before back in the
    // last check although it has left the roots and come back.
    for (Object* o : {&hidden, &disabled, &destroyed, &child, &moved, &back})
        o->addComponent<Recorder>();
    world.step(0.001f);  // all started
    // back has already started, so it only needs switching on to tick again within the same frame.
    // shelf is off so that it hides what is moved under it.
    back.setActive(false);
    shelf.setActive(false);
    calls().clear();
    action.action = [&] {
        hidden.setActive(false);
        disabled.getComponent<Recorder>()->setEnabled(false);
        world.destroyImmediate(*destroyed.getComponent<Recorder>());
        parent.setActive(false);
        moved.setParent(&shelf);
        back.setActive(true);
    };
    world.step(0.001f);
    EXPECT_EQ(callsMatching(".frame"), std::vector<std::string>{"back.frame"});
    // Replaced between steps, not while the old action runs. destroyed has lost its Recorder for
    // good, so it is missing from the list expected below.
    action.action = [&] {
        hidden.setActive(true);
        disabled.getComponent<Recorder>()->setEnabled(true);
        parent.setActive(true);
        moved.setParent(nullptr);
    };
    calls().clear();
    world.step(0.001f);
    EXPECT_EQ(callsMatching(".frame"),
              (std::vector<std::string>{"hidden.frame", "disabled.frame", "child.frame",
                                        "moved.frame", "back.frame"}));
}

TEST_F(Lifecycle, OnlyOverriddenHooksAreCalled) {
    Object& o = world.createObject("o");
    auto& frameOnly = o.addComponent<FrameOnly>();
    EXPECT_EQ(frameOnly.hooks(), static_cast<std::uint32_t>(HookFrame));
    EXPECT_EQ(o.getComponent<Recorder>(), nullptr);
    // 0.05 s holds two physics ticks but is still one frame, so the counter reads 1 and not 2.
    world.step(0.05f);
    EXPECT_EQ(frameOnly.frames, 1);
}

TEST_F(Lifecycle, DestroyAtOnceLeavesTheChildListBeforeTheNextStatement) {
    Object& parent = world.createObject("parent");
    Object& first = world.createObject("first", &parent);
    Object& second = world.createObject("second", &parent);
    first.addComponent<Recorder>();
    // After the immediate destroy the plain reference first dangles; only the Ref may still be
    // asked.
    Ref<Object> firstRef(first);
    ASSERT_EQ(second.siblingIndex(), 1);
    world.destroyImmediate(first);
    EXPECT_EQ(parent.childCount(), 1u);
    EXPECT_EQ(parent.child(0), &second);
    EXPECT_EQ(second.siblingIndex(), 0);
    EXPECT_FALSE(firstRef);
    EXPECT_EQ(callsMatching("destroy"), std::vector<std::string>{"first.destroy"});
}

TEST_F(Lifecycle, DestroyAtEndOfFrameWaitsForTheFrameToFinish) {
    Object& o = world.createObject("o");
    o.addComponent<Recorder>();
    world.step(0.01f);
    Ref<Object> ref(o);
    // Called between steps, the request stays pending through the whole next step: the object is
    // still alive and listed here, and gets its last ticks.
    world.destroy(o);
    EXPECT_TRUE(ref);
    EXPECT_EQ(world.roots().size(), 1u);
    calls().clear();
    world.step(0.01f);
    EXPECT_FALSE(ref);
    EXPECT_TRUE(world.roots().empty());
    // Ticked in the frame that ended with the destroy, then told.
    EXPECT_EQ(calls(), (std::vector<std::string>{"o.physics", "o.frame", "o.late", "o.destroy"}));
}

TEST_F(Lifecycle, ReferencesReadEmptyOnceDestroyedAndSingletonsOfAnUnloadedScene) {
    // Being static, this Ref outlives the world of this test, so it must read empty once its
    // target is gone rather than keep a dangling pointer.
    static Ref<Recorder> instance;  // the way game singletons hold their copy
    files.write("next.json", R"({"objects": [{"name": "other"}]})");
    open(R"({"objects": [{"name": "single", "components": [{"type": "Recorder"}]}]})");
    instance = world.find("single")->getComponent<Recorder>();
    Ref<Object> object(world.find("single"));
    ASSERT_TRUE(instance);
    ASSERT_FALSE(world.openSceneFile(files.folder() + "/next.json"));
    EXPECT_FALSE(instance);
    EXPECT_EQ(instance.get(), nullptr);
    EXPECT_FALSE(object);
}

TEST_F(Lifecycle, SceneLoadTakesEffectAfterTheFrameAndPersistentObjectsSurvive) {
    SceneCatalog catalog;
    catalog.add("Boot", files.write("boot.json", R"({"objects": [
        {"name": "keeper", "components": [{"type": "Recorder"}]},
        {"name": "local", "components": [{"type": "Recorder"}]}]})"));
    catalog.add("Level1", files.write("level1.json",
                                      R"({"objects": [{"name": "fresh", "components": [{"type": "Recorder"}]}]})"));
    world.setCatalog(catalog);
    ASSERT_FALSE(world.openScene(0));
    world.dontDestroyOnLoad(*world.find("keeper"));
    world.step(0.01f);

    // Unlike openScene, loadScene only files a request. The next step finishes the old scene's
    // frame, then swaps and creates the new objects before it returns.
    world.loadScene(1);
    EXPECT_EQ(world.activeSceneIndex(), 0);
    ASSERT_NE(world.find("local"), nullptr);  // the request waits for the frame's end
    calls().clear();
    world.step(0.01f);
    EXPECT_EQ(world.activeSceneIndex(), 1);
    EXPECT_EQ(world.activeSceneName(), "Level1");
    EXPECT_NE(world.find("keeper"), nullptr);
    EXPECT_EQ(world.find("local"), nullptr);
    EXPECT_NE(world.find("fresh"), nullptr);
    // The old scene ran its whole frame before it went.
    EXPECT_EQ(callsMatching("local.late").size(), 1u);
    EXPECT_EQ(callsMatching("local.destroy").size(), 1u);
    EXPECT_EQ(callsMatching("keeper.destroy").size(), 0u);
    EXPECT_EQ(callsMatching("fresh.create").size(), 1u);
}

TEST_F(Lifecycle, RefusedSceneLeavesTheRunningSceneAlone) {
    open(R"({"objects": [{"name": "stay"}]})");
    const auto error = world.openSceneFile(files.write("bad.json", R"({"objects": [{"name": 3}]})"));
    ASSERT_TRUE(error);
    EXPECT_NE(world.find("stay"), nullptr);
}

TEST_F(Lifecycle, BehaviourThatDestroysItsOwnObjectInCreationDoesNotCrash) {
    class SelfDestroyer : public Component {
    public:
        void onCreate() override { world().destroyImmediate(object()); }
    };
    Object& o = world.createObject("doomed");
    Ref<Object> ref(o);
    // Adding the component to an active object runs onCreate at once, which destroys o while
    // addComponent is still at work. From here on o and the returned reference must not be used,
    // only ref.
    o.addComponent<SelfDestroyer>();
    EXPECT_FALSE(ref);
    world.step(0.02f);
    EXPECT_TRUE(world.roots().empty());
}

TEST_F(Lifecycle, OperationsAreCalledByNameWithTheirArgument) {
    Object& o = world.createObject("o");
    Object& target = world.createObject("target");
    o.addComponent<Recorder>();
    o.addComponent<FrameOnly>();
    calls().clear();
    // The result counts the components that took the message. FrameOnly sits on the same object
    // and does not answer, so it is 1 and not 2.
    EXPECT_EQ(o.sendMessage("Ping"), 1);
    EXPECT_EQ(o.sendMessage("Say", OperationArg::string("hi")), 1);
    EXPECT_EQ(o.sendMessage("Point", OperationArg::transform(&target)), 1);
    EXPECT_EQ(o.sendMessage("Point"), 0);  // a transform operation needs a transform
    EXPECT_EQ(o.sendMessage("Missing"), 0);
    EXPECT_EQ(calls(), (std::vector<std::string>{"o.Ping", "o.Say:hi", "o.Point:target"}));
}

TEST_F(Lifecycle, ReparentingKeepsTheWorldPose) {
    Object& a = world.createObject("a");
    a.setPosition({10, 0, 0});
    a.setEulerAngles({0, 90, 0});
    a.setLocalScale({2, 2, 2});
    Object& b = world.createObject("b");
    b.setPosition({10, 0, 5});
    // By default the world pose is kept and the local one recomputed: the offset of 5 is divided
    // by the parent's scale of 2, giving 2.5, and the local scale becomes 0.5 so that 0.5 * 2 = 1.
    b.setParent(&a);
    EXPECT_NEAR(glm::distance(b.position(), glm::vec3(10, 0, 5)), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::length(b.lossyScale() - glm::vec3(1)), 0.0f, 1e-5f);
    // Forward of a is +X after a quarter turn: b sits 5 along world +Z = a's left (-X local).
    EXPECT_NEAR(glm::distance(b.localPosition(), glm::vec3(-2.5f, 0, 0)), 0.0f, 1e-5f);
    b.setParent(&a, false);  // no change of parent: nothing happens
    // With false the local values are kept instead, so the local position (-2.5, 0, 0) becomes the
    // world position.
    b.setParent(nullptr, false);
    EXPECT_NEAR(glm::distance(b.position(), glm::vec3(-2.5f, 0, 0)), 0.0f, 1e-5f);
}

TEST_F(Lifecycle, LookAtAndTurningAboutAnAxis) {
    Object& o = world.createObject("o");
    o.setPosition({1, 0, 1});
    o.lookAt({1, 0, 11});
    EXPECT_NEAR(glm::distance(o.forward(), glm::vec3(0, 0, 1)), 0.0f, 1e-5f);
    o.lookAt({11, 0, 1});
    EXPECT_NEAR(glm::distance(o.forward(), glm::vec3(1, 0, 0)), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(o.up(), glm::vec3(0, 1, 0)), 0.0f, 1e-5f);
    // A negative turn about +Y moves +X towards +Z (counter-clockwise from above).
    o.setPosition({10, 0, 0});
    o.rotateAround({0, 0, 0}, {0, 1, 0}, -90.0f);
    EXPECT_NEAR(glm::distance(o.position(), glm::vec3(0, 0, 10)), 0.0f, 1e-4f);
    // Clears the orientation left by the calls above, so that the quarter turn starts from +Z and
    // ends at +X.
    o.setEulerAngles({0, 0, 0});
    o.rotate({0, 1, 0}, 90.0f);
    EXPECT_NEAR(glm::distance(o.forward(), glm::vec3(1, 0, 0)), 0.0f, 1e-5f);
    EXPECT_NEAR(o.eulerAngles().y, 90.0f, 1e-3f);
}

TEST(EulerAngles, RoundTripThroughQuaternions) {
    const glm::vec3 cases[] = {{0, 0, 0}, {30, 45, 60}, {10, 350, 20}, {0, 270, 0}, {80, 10, 5}};
    for (const glm::vec3& e : cases) {
        // Angles may come back as another triple for the same turn, such as -10 for 350, so
        // rotations are compared. q and -q are the same rotation, hence the absolute value of the
        // dot product.
        const glm::quat q = eulerToQuat(e);
        const glm::quat back = eulerToQuat(quatToEuler(q));
        EXPECT_NEAR(std::abs(glm::dot(q, back)), 1.0f, 1e-5f) << e.x << "," << e.y << "," << e.z;
    }
}

}  // namespace
}  // namespace engine::test
