#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"

namespace engine {
namespace {

/// The world matrix from the locals up the chain, computed afresh.
glm::mat4 chainMatrix(const Object& o) {
    const glm::mat4 local = glm::translate(glm::mat4(1.0f), o.localPosition()) *
                            glm::mat4_cast(o.localRotation()) * glm::scale(glm::mat4(1.0f), o.localScale());
    return o.parent() ? chainMatrix(*o.parent()) * local : local;
}

glm::quat chainRotation(const Object& o) {
    return o.parent() ? glm::normalize(chainRotation(*o.parent()) * o.localRotation()) : o.localRotation();
}

glm::vec3 chainScale(const Object& o) {
    return o.parent() ? chainScale(*o.parent()) * o.localScale() : o.localScale();
}

float matrixDistance(const glm::mat4& a, const glm::mat4& b) {
    float d = 0.0f;
    for (int c = 0; c < 4; ++c) d = std::max(d, glm::length(a[c] - b[c]));
    return d;
}

class TransformCache : public ::testing::Test {
public:
    TransformCache() : world(registry) {
        root.setPosition({3, 1, -2});
        root.setEulerAngles({0, 30, 0});
        root.setLocalScale({2, 2, 2});
        mid.setLocalPosition({1, 0, 4});
        mid.setLocalEulerAngles({10, 0, 5});
        leaf.setLocalPosition({0, 2, 1});
        leaf.setLocalScale({1, 3, 1});
    }

    /// Reads the leaf's world pose through the object (filling its cache) and
    /// checks it against the chain computed afresh.
    void expectLeafMatchesChain(const std::string& what) {
        EXPECT_LT(matrixDistance(leaf.localToWorld(), chainMatrix(leaf)), 1e-4f) << what;
        EXPECT_LT(glm::distance(leaf.position(), glm::vec3(chainMatrix(leaf)[3])), 1e-4f) << what;
        EXPECT_GT(std::abs(glm::dot(leaf.rotation(), chainRotation(leaf))), 1.0f - 1e-6f) << what;
        EXPECT_LT(glm::distance(leaf.lossyScale(), chainScale(leaf)), 1e-5f) << what;
    }

    TypeRegistry registry;
    World world;
    Object& root = world.createObject("root");
    Object& mid = world.createObject("mid", &root);
    Object& leaf = world.createObject("leaf", &mid);
    Object& other = world.createObject("other");
};

/// A named change to the fixture's objects, for tables of cases.
struct Case {
    const char* what;
    std::function<void(TransformCache&)> write;
};

TEST_F(TransformCache, ReadPosesFollowEveryWriteOfTheObjectOrAnAncestor) {
    const Case cases[] = {
        {"root local position", [](TransformCache& t) { t.root.setLocalPosition({-5, 2, 7}); }},
        {"root local rotation",
         [](TransformCache& t) { t.root.setLocalRotation(glm::angleAxis(1.0f, glm::vec3(0, 0, 1))); }},
        {"root local scale", [](TransformCache& t) { t.root.setLocalScale({1, 0.5f, 4}); }},
        {"mid world position", [](TransformCache& t) { t.mid.setPosition({9, 9, 9}); }},
        {"mid world rotation",
         [](TransformCache& t) { t.mid.setRotation(glm::angleAxis(0.7f, glm::vec3(1, 0, 0))); }},
        {"mid euler angles", [](TransformCache& t) { t.mid.setLocalEulerAngles({0, 0, 80}); }},
        {"mid turned about a point", [](TransformCache& t) { t.mid.rotateAround({1, 1, 1}, {0, 1, 0}, 45); }},
        {"root looking elsewhere", [](TransformCache& t) { t.root.lookAt({-10, 3, 0}); }},
        {"leaf on signed zeros", [](TransformCache& t) { t.leaf.setLocalPosition({-0.0f, 0.0f, -0.0f}); }},
        {"leaf turned on its own",
         [](TransformCache& t) { t.leaf.setLocalRotation(glm::angleAxis(0.3f, glm::vec3(0, 1, 0))); }},
        {"leaf scaled on its own", [](TransformCache& t) { t.leaf.setLocalScale({2, 1, 0.5f}); }},
        {"leaf turned in world space",
         [](TransformCache& t) { t.leaf.setRotation(glm::angleAxis(-0.8f, glm::vec3(1, 0, 0))); }},
        {"mid moved on its own", [](TransformCache& t) { t.mid.setLocalPosition({-2, 1, 0}); }},
        {"leaf moved in world space", [](TransformCache& t) { t.leaf.translate({0, -1, 2}); }},
        {"leaf re-parented keeping its pose", [](TransformCache& t) { t.leaf.setParent(&t.other); }},
        {"mid made a root as it stands", [](TransformCache& t) { t.mid.setParent(nullptr, false); }},
        {"leaf's new parent moved", [](TransformCache& t) { t.other.setPosition({0, 50, 0}); }},
    };
    expectLeafMatchesChain("before any write");
    for (const Case& c : cases) {
        c.write(*this);
        expectLeafMatchesChain(c.what);
    }
    // Re-parenting with the pose kept leaves the world position where it was.
    const glm::vec3 at = leaf.position();
    leaf.setParent(&root);
    EXPECT_LT(glm::distance(leaf.position(), at), 1e-4f);
    expectLeafMatchesChain("back under the root");
}

/// Entry by entry: equal to rounding, or NaN in both.
bool closeOrBothNaN(const glm::mat4& a, const glm::mat4& b) {
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            if (std::isnan(a[c][r]) && std::isnan(b[c][r])) continue;
            if (!(std::abs(a[c][r] - b[c][r]) <= 1e-5f * std::max(1.0f, std::abs(b[c][r])))) return false;
        }
    }
    return true;
}

// Whatever changes between two reads of the matrices (moves, turns, scales,
// of the object or above it), the cached ones are the whole chain's. Only the
// matrices are read here, so the other cached values stay stale in between.
TEST_F(TransformCache, MatricesAfterMovesMatchTheChainWhateverCameBetween) {
    Object& tip = world.createObject("tip", &leaf);
    tip.setLocalPosition({0.5f, -0.0f, 2});
    leaf.setLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    leaf.setLocalScale({-0.0f, 2, -1});
    other.setLocalScale({-0.0f, 1, 1});  // a root: its world matrix is its local one
    const Case cases[] = {
        {"moved", [](TransformCache& t) { t.leaf.setLocalPosition({1, 2, 3}); }},
        {"moved to the other side", [](TransformCache& t) { t.leaf.setLocalPosition({-1, 2, -3}); }},
        {"moved onto signed zeros", [](TransformCache& t) { t.leaf.setLocalPosition({-0.0f, 0.0f, -3}); }},
        {"moved twice", [](TransformCache& t) {
             t.leaf.setLocalPosition({4, 5, 6});
             t.leaf.setLocalPosition({7, 5, 6});
         }},
        {"moved, then turned", [](TransformCache& t) {
             t.leaf.setLocalPosition({2, 1, 1});
             t.leaf.setLocalRotation(glm::angleAxis(0.5f, glm::vec3(0, 0, 1)));
         }},
        {"moved, then the parent moved", [](TransformCache& t) {
             t.leaf.setLocalPosition({3, 1, 1});
             t.mid.setLocalPosition({0, -4, 0});
         }},
        {"moved with its rotation read, then the parent moved", [](TransformCache& t) {
             (void)t.leaf.rotation();
             t.leaf.setLocalPosition({3, 1, 2});
             t.mid.setLocalPosition({1, -4, 0});
         }},
        {"a root moved", [](TransformCache& t) { t.other.setLocalPosition({1, 1, 1}); }},
        {"a root moved to the other side", [](TransformCache& t) { t.other.setLocalPosition({-1, 1, 1}); }},
        {"moved, then the root turned", [](TransformCache& t) {
             t.leaf.setLocalPosition({3, 2, 1});
             t.root.setLocalRotation(glm::angleAxis(0.25f, glm::vec3(1, 0, 0)));
         }},
        {"the tip moved, then the leaf moved", [](TransformCache& t) {
             t.leaf.find("tip")->setLocalPosition({1, 0, 0});
             t.leaf.setLocalPosition({5, 2, 1});
         }},
        {"moved, then scaled", [](TransformCache& t) {
             t.leaf.setLocalPosition({5, 2, 2});
             t.leaf.setLocalScale({1, 1, -2});
         }},
    };
    for (const Case& c : cases) {
        (void)tip.localToWorld();  // matrices fresh, positions and rotations stale
        (void)other.localToWorld();
        (void)other.rotation();  // not all stale: its own move leaves the rotation
        c.write(*this);
        for (const Object* o : {&leaf, &tip, &other}) {
            const glm::mat4 cached = o->localToWorld();
            EXPECT_TRUE(closeOrBothNaN(cached, chainMatrix(*o))) << c.what << ": " << o->name();
        }
    }
}

TEST_F(TransformCache, PoseVersionsChangeWithWritesAboveAndNotWithReadsOrSiblings) {
    (void)leaf.position();
    const auto version = leaf.poseVersion();
    (void)leaf.rotation();
    (void)leaf.localToWorld();
    (void)mid.position();
    EXPECT_EQ(leaf.poseVersion(), version) << "reading";
    other.setPosition({1, 2, 3});
    world.createObject("sibling", &mid).setLocalPosition({4, 4, 4});
    EXPECT_EQ(leaf.poseVersion(), version) << "an unrelated object and a sibling";
    root.setLocalScale({1, 1, 1});
    EXPECT_NE(leaf.poseVersion(), version) << "the root";
    const auto afterRoot = leaf.poseVersion();
    (void)leaf.position();
    mid.setParent(&other);
    EXPECT_NE(leaf.poseVersion(), afterRoot) << "the parent re-parented";
}

TEST_F(TransformCache, WatchedPosesAreNotedWhenTheyGoStaleAndDroppedWhenNobodyTakesThem) {
    std::vector<std::uint32_t> noted;
    leaf.watchPose(7);
    (void)leaf.position();
    (void)world.takePoseChanges(noted);
    root.setLocalPosition({0, 5, 0});
    mid.setLocalPosition({0, 0, 1});  // stale already: nothing more to note
    EXPECT_TRUE(world.takePoseChanges(noted));
    EXPECT_EQ(noted, std::vector<std::uint32_t>{7}) << "an ancestor moved";
    (void)leaf.rotation();
    leaf.setLocalScale({2, 2, 2});
    other.setPosition({1, 1, 1});
    EXPECT_TRUE(world.takePoseChanges(noted));
    EXPECT_EQ(noted, std::vector<std::uint32_t>{7}) << "read, then moved itself";
    // Read and moved every frame by one part of the game while the service
    // that watches it does not look: the notes stop growing, and say so.
    for (int i = 0; i < 100000; ++i) {
        (void)leaf.position();
        leaf.setLocalPosition({0, 0, static_cast<float>(i)});
    }
    EXPECT_FALSE(world.takePoseChanges(noted));
    EXPECT_TRUE(noted.empty());
    leaf.watchPose(0);
    (void)leaf.position();
    leaf.setLocalPosition({0, 0, 0});
    EXPECT_TRUE(world.takePoseChanges(noted));
    EXPECT_TRUE(noted.empty()) << "no longer watched";
}

// Writing a root the pose it holds (a body at rest written back, a runner held
// in place) changes nothing its observers could read, so its version stays;
// any other value is a write (a zero of the other sign is the same value). The comparison is of the local
// values the write would store: a child asked for its old world position
// after its parent moved must move.
TEST_F(TransformCache, WritingTheSamePoseKeepsThePoseVersion) {
    struct Case {
        const char* what;
        Object* object;
        std::function<void(Object&)> write;
        bool changes;
    };
    const std::vector<Case> cases{
        {"a root's own position", &root, [](Object& o) { o.setPosition(o.position()); }, false},
        {"a root position of another sign of zero", &other,
         [](Object& o) { o.setPosition({-0.0f, 0.0f, 0.0f}); }, false},
        {"a root moved", &other, [](Object& o) { o.setPosition({0.0f, 1.0f, 0.0f}); }, true},
        {"a root turned", &root, [](Object& o) { o.setRotation(glm::angleAxis(0.5f, glm::vec3(0, 1, 0))); }, true},
        {"the same turn again", &root, [](Object& o) { o.setRotation(glm::angleAxis(0.5f, glm::vec3(0, 1, 0))); }, false},
        {"a child turned", &leaf, [](Object& o) { o.setRotation(glm::angleAxis(0.5f, glm::vec3(1, 0, 0))); }, true},
        {"the same turn of the child again", &leaf,
         [](Object& o) { o.setRotation(glm::angleAxis(0.5f, glm::vec3(1, 0, 0))); }, false},
    };
    for (const Case& c : cases) {
        (void)leaf.position();  // poses read: a change would now show
        (void)other.position();
        const auto version = c.object->poseVersion();
        c.write(*c.object);
        EXPECT_EQ(c.object->poseVersion() != version, c.changes) << c.what;
        expectLeafMatchesChain(c.what);
    }
    const glm::vec3 leafAt = leaf.position();
    root.setPosition(root.position() + glm::vec3(1, 0, 0));
    (void)leaf.position();
    const auto moved = leaf.poseVersion();
    leaf.setPosition(leafAt);
    EXPECT_NE(leaf.poseVersion(), moved) << "a child's old world position after its parent moved";
    EXPECT_LT(glm::distance(leaf.position(), leafAt), 1e-4f) << "the child went back to where it was";
    expectLeafMatchesChain("back where it was");
}

// A child placed in world space lands where it was asked to, whatever was
// written just before: its parent's or grandparent's transform (the inverse
// and rotation it goes through must be fresh), its own local one, or nothing
// (the same world rotation asked again under an unchanged parent).
TEST_F(TransformCache, WorldPlacementsUnderAParentLandWhereAskedWhateverChangedBefore) {
    const Case cases[] = {
        {"nothing", [](TransformCache&) {}},
        {"the parent moved", [](TransformCache& t) { t.mid.setLocalPosition({5, -1, 2}); }},
        {"the parent turned",
         [](TransformCache& t) { t.mid.setLocalRotation(glm::angleAxis(1.2f, glm::vec3(0, 0, 1))); }},
        {"the parent scaled", [](TransformCache& t) { t.mid.setLocalScale({0.5f, 2, 1}); }},
        {"the grandparent turned", [](TransformCache& t) { t.root.setEulerAngles({20, 70, 0}); }},
        {"the child turned on its own",
         [](TransformCache& t) { t.leaf.setLocalRotation(glm::angleAxis(2.0f, glm::vec3(0, 1, 0))); }},
        {"the child moved on its own", [](TransformCache& t) { t.leaf.setLocalPosition({9, 9, 9}); }},
        {"nothing again", [](TransformCache&) {}},
    };
    const glm::vec3 target(4, 5, 6);
    const glm::quat facing = glm::angleAxis(0.9f, glm::normalize(glm::vec3(1, -2, 1)));
    for (const Case& c : cases) {
        (void)leaf.position();  // every cached pose fresh before the change
        (void)leaf.rotation();
        (void)mid.localToWorld();
        c.write(*this);
        leaf.setPosition(target);
        leaf.setRotation(facing);
        const glm::vec3 local = glm::inverse(chainMatrix(mid)) * glm::vec4(target, 1.0f);
        const glm::vec3 held = leaf.localPosition();
        EXPECT_LT(glm::distance(local, held), 1e-4f) << c.what;
        EXPECT_LT(glm::distance(leaf.position(), target), 1e-4f) << c.what;
        EXPECT_GT(std::abs(glm::dot(leaf.rotation(), facing)), 1.0f - 1e-6f) << c.what;
        expectLeafMatchesChain(c.what);
    }
}

/// Components for typed lookups: a base class, a final subclass, another class.
class Part : public Component {};
class Wheel final : public Part {};
class Seat final : public Component {};

TEST(TypedLookup, FindsExactClassesAndSubclassesWhetherOrNotTheirClassIsKnown) {
    TypeRegistry registry;
    registry.add<Wheel>("Wheel");
    World world(registry);
    Object& car = world.createObject("car");
    Seat& seat = car.addComponent<Seat>();
    // Made elsewhere and handed over: the object does not know its class.
    auto made = std::make_unique<Wheel>();
    Wheel* unknownWheel = made.get();
    car.addComponent(std::unique_ptr<Component>(std::move(made)));
    Part& part = car.addComponent<Part>();
    Component& registered = car.addComponent(registry.create("Wheel"));

    EXPECT_EQ(car.getComponent<Seat>(), &seat);
    EXPECT_EQ(car.getComponent<Wheel>(), unknownWheel);
    EXPECT_EQ(car.getComponent<const Wheel>(), unknownWheel);
    EXPECT_EQ(car.getComponent<Part>(), unknownWheel);  // the first that is a Part
    EXPECT_EQ(car.getComponents<Part>(), (std::vector<Part*>{unknownWheel, &part, static_cast<Part*>(
                                                                 static_cast<Wheel*>(&registered))}));
    EXPECT_EQ(car.getComponents<Wheel>().size(), 2u);

    world.destroyImmediate(*unknownWheel);
    EXPECT_EQ(car.getComponent<Wheel>(), static_cast<Wheel*>(&registered));
    EXPECT_EQ(car.getComponent<Part>(), &part);
    Object& empty = world.createObject("empty");
    EXPECT_EQ(empty.getComponent<Part>(), nullptr);
    EXPECT_EQ(empty.getComponentInChildren<Wheel>(), nullptr);
}

}  // namespace
}  // namespace engine
