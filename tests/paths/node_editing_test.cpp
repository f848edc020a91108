/*
 * Exercises editing a car's path while the world is not playing: adding, removing and destroying
 * nodes, changing fields, and drawing the preview. A node appears in the path's `Nodes` list, in
 * its neighbours' `BefNode` and `AftNode` links, and possibly as an object-and-speed record in
 * `NodesProperties`; the tests change one of these and check the others. `world.editorRefresh()`
 * runs the nodes' first-frame calls and the path preview, so links and records that depend on it
 * are read after it. Curve and stop marks are checked by calling a node's `onDrawPreview` with a
 * local `DebugDraw`.
 */
#include <gtest/gtest.h>

#include "PathsFixture.h"
#include "platform/core/DebugDraw.h"

namespace paths::test {
namespace {

// Drawn colours are compared with these by exact equality, so each literal must give the very
// float the preview uses.
constexpr glm::vec4 kBlue{0, 0, 1, 1};
constexpr glm::vec4 kYellow{1.0f, 0.92156863f, 0.015686275f, 1.0f};
constexpr glm::vec4 kRed{1, 0, 0, 1};
constexpr glm::vec4 kWhite{1, 1, 1, 1};

class NodeEditing : public PathWorld {
protected:
    // The base fixture is complete when this body runs, so play is switched off before a test
    // creates its first car.
    NodeEditing() { world.setPlaying(false); }

    // `at` throws for an index past the end. The entry must still refer to a living object,
    // because the pointer is dereferenced unchecked.
    engine::Object& nodeObject(CarPath& path, std::size_t i) { return *path.Nodes.at(i).get(); }
    // Use this for entries that carry a `NodeScript`. The list can also hold plain children, such
    // as "Marker" in a later test, and the component pointer is not checked.
    NodeScript& node(CarPath& path, std::size_t i) { return *nodeObject(path, i).getComponent<NodeScript>(); }
};

TEST_F(NodeEditing, ThreeAddedNodesLinkAroundAndStartAtTheCarThenAtTheLastNode) {
    CarPath& path = makeCar({1, 2, 3});
    path.AddNode();
    // Moving the first node away from the car tells the two placement rules apart: a later node at
    // (1, 2, 3) would have been placed at the car, one at (5, 0, 0) at the last node.
    nodeObject(path, 0).setPosition({5, 0, 0});
    path.AddNode();
    path.AddNode();
    EXPECT_EQ(log.count("No Node Parent set, creating one automatically"), 1u);

    engine::Object* holder = path.NodeParent.get();
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->name(), "NodeParent");
    EXPECT_EQ(holder->parent(), nullptr);
    EXPECT_EQ(holder->position(), glm::vec3(0));
    ASSERT_EQ(path.Nodes.size(), 3u);
    engine::Object* a = path.Nodes[0].get();
    engine::Object* b = path.Nodes[1].get();
    engine::Object* c = path.Nodes[2].get();
    for (engine::Object* n : {a, b, c}) {
        EXPECT_EQ(n->name(), "Node");
        EXPECT_EQ(n->parent(), holder);
        EXPECT_EQ(n->getComponent<NodeScript>()->Car.get(), &path.object());
    }
    // Adding closes the loop in one direction: the first node's `BefNode` is the last node, while
    // the last node's `AftNode` stays empty. The preview fills that link when `Repeat` is on.
    EXPECT_EQ(node(path, 0).BefNode.get(), c);
    EXPECT_EQ(node(path, 0).AftNode.get(), b);
    EXPECT_EQ(node(path, 1).BefNode.get(), a);
    EXPECT_EQ(node(path, 1).AftNode.get(), c);
    EXPECT_EQ(node(path, 2).BefNode.get(), b);
    EXPECT_FALSE(node(path, 2).AftNode);
    // The first node was added at the car; later ones where the last node was.
    EXPECT_EQ(b->position(), glm::vec3(5, 0, 0));
    EXPECT_EQ(c->position(), glm::vec3(5, 0, 0));
    EXPECT_TRUE(path.NodesProperties.empty());

    // A node's AddNode appends at the end of its path, whichever node it is.
    node(path, 0).AddNode();
    // The new node has index 3, so the old last node C gains an `AftNode` and the first node's
    // `BefNode` moves from C to the new node.
    ASSERT_EQ(path.Nodes.size(), 4u);
    EXPECT_EQ(node(path, 3).BefNode.get(), c);
    EXPECT_EQ(node(path, 2).AftNode.get(), path.Nodes[3].get());
    EXPECT_EQ(node(path, 0).BefNode.get(), path.Nodes[3].get());
    EXPECT_EQ(log.count("No Node Parent set, creating one automatically"), 1u);
}

TEST_F(NodeEditing, FirstNodeIsPlacedAtTheCarAndPreviewClosesOrOpensTheLoop) {
    CarPath& path = makeCar({1, 2, 3});
    path.AddNode();
    EXPECT_EQ(nodeObject(path, 0).position(), glm::vec3(1, 2, 3));
    path.AddNode();
    path.AddNode();
    nodeObject(path, 1).setPosition({0, 0, 10});
    nodeObject(path, 2).setPosition({10, 0, 10});
    engine::Object* a = path.Nodes[0].get();

    path.Repeat = true;
    world.editorRefresh();
    EXPECT_EQ(node(path, 2).AftNode.get(), a);  // the missing link is closed to the first node
    EXPECT_EQ(node(path, 0).BefNode.get(), path.Nodes[2].get());
    const auto& lines = world.debugDraw().lines();
    // The segment is looked up by its ends, from the last node to the first, so the test does not
    // depend on the order in which lines are drawn.
    const bool closingLine = std::any_of(lines.begin(), lines.end(), [](const auto& l) {
        return l.from == glm::vec3(10, 0, 10) && l.to == glm::vec3(1, 2, 3);
    });
    EXPECT_TRUE(closingLine);
    for (const auto& cube : world.debugDraw().cubes()) {
        EXPECT_EQ(cube.size, glm::vec3(0.5f));
        EXPECT_EQ(cube.color, kRed);
        EXPECT_FALSE(cube.wire);
    }
    // The loop above would also pass with no cubes at all; this count makes sure that there is one
    // for each of the three nodes.
    EXPECT_EQ(world.debugDraw().cubes().size(), 3u);

    path.Repeat = false;
    // The flags are set directly on both end nodes, so it is the refresh that has to clear them.
    node(path, 0).CurvePoint = true;
    node(path, 2).CurvePoint = true;
    world.editorRefresh();
    // An open path has free ends, and no curve at either of them.
    EXPECT_FALSE(node(path, 0).BefNode);
    EXPECT_FALSE(node(path, 2).AftNode);
    EXPECT_FALSE(node(path, 0).CurvePoint);
    EXPECT_FALSE(node(path, 2).CurvePoint);
    // Opening the path frees its two ends and leaves the inner links as they were.
    EXPECT_EQ(node(path, 1).BefNode.get(), a);
}

TEST_F(NodeEditing, NodeFieldEditKeepsOneKindAndRecordsItsSpeed) {
    CarPath& path = makeCar();
    path.AddNode();
    NodeScript& n = node(path, 0);
    // `editField` gives a result that converts to false when the edit goes through, so
    // `EXPECT_FALSE` stands for success here, as the changed field on the next line confirms.
    EXPECT_FALSE(world.editField(n, "StopPoint", true));
    EXPECT_TRUE(n.StopPoint);
    EXPECT_FALSE(world.editField(n, "CurvePoint", true));  // both set: the curve wins
    EXPECT_TRUE(n.CurvePoint);
    EXPECT_FALSE(n.StopPoint);
    EXPECT_FALSE(world.editField(n, "Speed", 22.5));
    // Editing `Speed` also renews the node's own record, which pairs the node's object with its
    // speed. 22.5 has an exact float value, so equality is sound.
    EXPECT_EQ(n.ThisNodeClass, (NodeListClass{&n.object(), 22.5f}));
}

TEST_F(NodeEditing, PathFieldEditPushesSpeedsToListedNodes) {
    CarPath& path = makeCar();
    NodeScript& a = placeNode(path, {0, 0, 0}, 15);
    NodeScript& b = placeNode(path, {0, 0, 5}, 15);
    NodeScript& unlisted = placeNode(path, {0, 0, 9}, 7);
    NodeScript& gone = placeNode(path, {0, 0, 12}, 3);
    // The third record says 9 while that node was placed with speed 3. Destroying a node drops a
    // record equal to its own, so this mismatch is what keeps the record in the list without a
    // living object.
    path.NodesProperties = {{&a.object(), 30}, {&b.object(), 40}, {&gone.object(), 9}};
    world.destroyImmediate(gone.object());  // its record carries another speed: it stays, dangling

    // With `SingleSpeedForAllNodes` still off, editing any path field pushes the record speeds,
    // here 30 and 40, and not the value 12 just entered. The dangling third record has to be
    // skipped, and a node without a record keeps its speed.
    ASSERT_FALSE(world.editField(path, "SingleSpeed", 12));
    EXPECT_EQ(a.Speed, 30);
    EXPECT_EQ(b.Speed, 40);
    EXPECT_EQ(unlisted.Speed, 7);

    ASSERT_FALSE(world.editField(path, "SingleSpeedForAllNodes", true));
    path.NodesProperties[0].Speed = 55;  // with the single speed on, record speeds do not count
    // The direct write of 55 pushes nothing by itself; this edit does the push. Listed nodes get
    // 12 from `SingleSpeed`, and the record list still decides which nodes are reached, so
    // `unlisted` stays at 7.
    ASSERT_FALSE(world.editField(path, "SingleSpeed", 12));
    EXPECT_EQ(a.Speed, 12);
    EXPECT_EQ(b.Speed, 12);
    EXPECT_EQ(unlisted.Speed, 7);
}

TEST_F(NodeEditing, RemovingTheLastNodeDownToEmpty) {
    CarPath& path = makeCar();
    path.Repeat = false;  // an open path: the preview leaves the ends unlinked
    path.AddNode();
    path.AddNode();
    world.editorRefresh();  // the nodes' before-first-frame calls record them
    // `ThisNodeClass` has to be filled by the refresh before it is copied. These records equal the
    // nodes' own, which is the condition for their being dropped along with the nodes.
    path.NodesProperties = {node(path, 0).ThisNodeClass, node(path, 1).ThisNodeClass};
    node(path, 0).CurvePoint = true;
    // A `Ref` turns empty when its object is destroyed, so it can show the destruction after the
    // node has left the list.
    engine::Ref<engine::Object> second = path.Nodes[1];

    path.RemoveNode();
    EXPECT_FALSE(second);  // destroyed at once
    ASSERT_EQ(path.Nodes.size(), 1u);
    ASSERT_EQ(path.NodesProperties.size(), 1u);
    EXPECT_EQ(path.NodesProperties[0].Node, path.Nodes[0]);
    // The flag was set by hand above. The remaining node is now the end of the path, where no
    // curve is allowed, so the removal clears it.
    EXPECT_FALSE(node(path, 0).CurvePoint);
    EXPECT_FALSE(node(path, 0).AftNode);  // relinked past the removed node
    EXPECT_FALSE(node(path, 0).BefNode);

    path.RemoveNode();
    EXPECT_TRUE(path.Nodes.empty());
    EXPECT_TRUE(path.NodesProperties.empty());
    // Removing the last remaining node is an ordinary removal. The message belongs to the next
    // call, which finds the list already empty and must leave it so.
    EXPECT_FALSE(log.contains("No nodes to remove"));
    path.RemoveNode();
    EXPECT_EQ(log.count("No nodes to remove"), 1u);
    EXPECT_TRUE(path.Nodes.empty());
}

TEST_F(NodeEditing, DestroyedNodeDropsOnlyAnEqualRecordAndRelinksItsNeighbours) {
    CarPath& path = makeCar();
    for (int i = 0; i < 4; ++i) path.AddNode();
    world.editorRefresh();
    engine::Object* a = path.Nodes[0].get();
    engine::Object* c = path.Nodes[2].get();
    // All four records start out equal to the nodes' own; changing one speed afterwards makes C's
    // the single record that no longer matches.
    path.NodesProperties = {node(path, 0).ThisNodeClass, node(path, 1).ThisNodeClass,
                            node(path, 2).ThisNodeClass, node(path, 3).ThisNodeClass};
    path.NodesProperties[2].Speed = 99;  // the designer changed C's record

    // B through its own command: out of both lists, its neighbours joined.
    node(path, 1).RemoveNode();
    ASSERT_EQ(path.Nodes.size(), 3u);
    // B's record matched its own and is gone, which leaves the records of A, C and D. C's has
    // moved from index 2 to index 1, where it is checked below.
    EXPECT_EQ(path.NodesProperties.size(), 3u);
    EXPECT_EQ(a->getComponent<NodeScript>()->AftNode.get(), c);
    EXPECT_EQ(c->getComponent<NodeScript>()->BefNode.get(), a);

    // C destroyed by the engine: out of the node list, but its record differs from its own.
    world.destroyImmediate(*c);
    EXPECT_EQ(path.Nodes.size(), 2u);
    // The count stays at three although C is destroyed: 99 differs from C's own speed, so the
    // designer's record is kept with an empty `Node`. The node list does shrink, and A is joined
    // to D.
    ASSERT_EQ(path.NodesProperties.size(), 3u);
    EXPECT_EQ(path.NodesProperties[1].Speed, 99);
    EXPECT_FALSE(path.NodesProperties[1].Node);
    EXPECT_EQ(a->getComponent<NodeScript>()->AftNode, path.Nodes[1]);
}

TEST_F(NodeEditing, UnlistedNodeRebuildsTheListBeforeItsFirstFrame) {
    CarPath& path = makeCar();
    path.AddNode();
    path.AddNode();
    world.editorRefresh();
    engine::Object* a = path.Nodes[0].get();
    engine::Object* b = path.Nodes[1].get();
    // A copy of B made in the authoring tool: under the holder, linked to A, not listed.
    engine::Object& copy = world.createObject("Node", path.NodeParent.get());
    world.createObject("Marker", path.NodeParent.get());
    NodeScript& script = copy.addComponent<NodeScript>();
    script.Car = &path.object();
    script.BefNode = a;
    script.AftNode = b;
    script.Speed = 8;
    // The first-frame call finds the copy missing from `Nodes`. It makes both neighbours point
    // back at the copy and has the list rebuilt from the holder's children.
    world.editorRefresh();
    EXPECT_EQ(script.ThisNodeClass, (NodeListClass{&copy, 8.0f}));
    EXPECT_EQ(a->getComponent<NodeScript>()->AftNode.get(), &copy);
    EXPECT_EQ(b->getComponent<NodeScript>()->BefNode.get(), &copy);
    ASSERT_EQ(path.Nodes.size(), 4u);  // every child, whatever it carries
    // The rebuilt list follows child order, not link order: A, B, copy, Marker, though the links
    // run A, copy, B.
    EXPECT_EQ(path.Nodes[2].get(), &copy);
    EXPECT_EQ(path.Nodes[3]->name(), "Marker");

    // A node without a path records itself and touches nothing else.
    engine::Object& stray = world.createObject("Stray", path.NodeParent.get());
    NodeScript& strayScript = stray.addComponent<NodeScript>();
    // This link would make A point back at the stray if its first-frame call acted on links. `Car`
    // is left unset, which is what prevents both that and a rebuild of the list.
    strayScript.AftNode = a;
    world.editorRefresh();
    EXPECT_EQ(strayScript.ThisNodeClass.Node.get(), &stray);
    EXPECT_EQ(path.Nodes.size(), 4u);
    EXPECT_NE(a->getComponent<NodeScript>()->BefNode.get(), &stray);
}

TEST_F(NodeEditing, CurveNodePreviewDerivesItsEndsFromItsNeighbours) {
    CarPath& path = makeCar();
    path.Repeat = false;
    NodeScript& a = placeNode(path, {0, 0, 0});
    NodeScript& b = placeNode(path, {0, 0, 10});
    NodeScript& c = placeNode(path, {10, 0, 10});
    b.BefNode = &a.object();
    b.AftNode = &c.object();
    b.CurvePoint = true;
    b.EntryDistance = 3;
    b.ExitDistance = 4;

    engine::DebugDraw draw;
    // White differs from the colours the preview sets itself, so whatever comes out white was
    // drawn before the first colour change.
    draw.setColor(kWhite);
    b.onDrawPreview(draw);
    // Never derived before: the 50 samples run from the origin, through the pull of B, back to it.
    ASSERT_EQ(draw.cubes().size(), 50u + 1u + 2u);
    EXPECT_EQ(draw.cubes()[0].center, glm::vec3(0));
    EXPECT_EQ(draw.cubes()[49].center, glm::vec3(0));
    // Sample 49 lands on the end, so sample 24 has t = 24/49. With both stored ends at the origin,
    // z is 2t(1 - t) * 10, about 4.998.
    EXPECT_NEAR(draw.cubes()[24].center.z, 5.0f, 0.01f);  // t near 1/2: half of B's pull
    EXPECT_EQ(draw.cubes()[10].size, glm::vec3(0.1f));
    EXPECT_EQ(draw.cubes()[10].color, kWhite);  // drawn before a colour is chosen
    EXPECT_EQ(draw.cubes()[50].center, glm::vec3(0, 0, 10));
    EXPECT_EQ(draw.cubes()[50].size, glm::vec3(0.5f));
    EXPECT_EQ(draw.cubes()[50].color, kBlue);
    // Each end lies on the line to a neighbour, at the set distance from B. Towards A, 10 - 3
    // gives z = 7; towards C, 4 along x gives (4, 0, 10).
    EXPECT_EQ(b.CurveStartPoint, glm::vec3(0, 0, 7));
    EXPECT_EQ(b.CurveEndPoint, glm::vec3(4, 0, 10));
    EXPECT_EQ(draw.cubes()[51].center, b.CurveStartPoint);
    EXPECT_EQ(draw.cubes()[52].center, b.CurveEndPoint);
    EXPECT_EQ(draw.cubes()[52].size, glm::vec3(0.15f));
    ASSERT_EQ(draw.lines().size(), 3u);
    EXPECT_EQ(draw.lines()[0].to, glm::vec3(0));  // to the before-node, in the colour of the call's start
    EXPECT_EQ(draw.lines()[0].color, kWhite);
    EXPECT_EQ(draw.lines()[1].to, b.CurveStartPoint);
    EXPECT_EQ(draw.lines()[2].to, b.CurveEndPoint);
    EXPECT_EQ(draw.lines()[2].color, kBlue);

    // Redrawn, the samples now run from the derived start point to the derived end point.
    engine::DebugDraw again;
    b.onDrawPreview(again);
    EXPECT_EQ(again.cubes()[0].center, glm::vec3(0, 0, 7));
    EXPECT_EQ(again.cubes()[49].center, glm::vec3(4, 0, 10));
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(NodeEditing, CurveNodeWithoutANeighbourKeepsItsStoredEnd) {
    CarPath& path = makeCar();
    NodeScript& a = placeNode(path, {0, 0, 0});
    NodeScript& b = placeNode(path, {0, 0, 10});
    b.CurvePoint = true;
    b.CurveStartPoint = {1, 1, 1};
    b.CurveEndPoint = {2, 2, 2};

    int errors = 0;
    // The sink captures the local `errors` by reference, so it must be detached before the test
    // returns. The checks in between are non-fatal ones, which lets execution reach the `detach`
    // call.
    const int sink = engine::Log::attach([&](std::string_view, bool isError) { errors += isError; });
    engine::DebugDraw draw;
    b.onDrawPreview(draw);  // neither neighbour
    EXPECT_EQ(b.CurveStartPoint, glm::vec3(1, 1, 1));
    EXPECT_EQ(b.CurveEndPoint, glm::vec3(2, 2, 2));
    EXPECT_TRUE(log.contains("There must be another node after the curve node"));
    EXPECT_TRUE(log.contains("There must be another node before the curve node"));
    EXPECT_EQ(errors, 2);

    // `placeNode` does not link nodes, so the before-link is set by hand. B then gets its start at
    // 10 - 2 = 8 from its default entry distance, while the end, still without a neighbour, stays
    // at (2, 2, 2).
    b.BefNode = &a.object();
    log.clear();
    b.onDrawPreview(draw);
    EXPECT_EQ(b.CurveStartPoint, glm::vec3(0, 0, 8));
    EXPECT_EQ(b.CurveEndPoint, glm::vec3(2, 2, 2));
    EXPECT_EQ(log.lines(), std::vector<std::string>{"There must be another node after the curve node"});
    engine::Log::detach(sink);
}

TEST_F(NodeEditing, StopAndCurveStopNodesDrawTheirOwnMarks) {
    CarPath& path = makeCar();
    NodeScript& a = placeNode(path, {0, 0, 0});
    NodeScript& stop = placeNode(path, {0, 0, 5});
    stop.StopPoint = true;
    stop.BefNode = &a.object();
    engine::DebugDraw draw;
    stop.onDrawPreview(draw);
    ASSERT_EQ(draw.cubes().size(), 1u);
    EXPECT_EQ(draw.cubes()[0].color, kYellow);
    EXPECT_EQ(draw.cubes()[0].size, glm::vec3(0.5f));
    EXPECT_EQ(draw.lines().size(), 1u);

    // A direct write skips the edit handling that would keep just one of the two flags.
    stop.CurvePoint = true;  // both flags, never edited: only the line to the before-node
    engine::DebugDraw both;
    stop.onDrawPreview(both);
    EXPECT_TRUE(both.cubes().empty());
    EXPECT_EQ(both.lines().size(), 1u);
    // The ends are not derived either: B's neighbour lies at the origin, so a derived start would
    // be at z = 5 - 2 = 3 and not at zero.
    EXPECT_EQ(stop.CurveStartPoint, glm::vec3(0));
}

// Opening a path works on its first and last node, so an empty list has to be handled before
// either is looked up.
TEST_F(NodeEditing, PathPreviewWithoutNodesDrawsNothing) {
    CarPath& path = makeCar();
    path.Repeat = false;
    world.editorRefresh();
    EXPECT_TRUE(world.debugDraw().lines().empty());
    EXPECT_TRUE(world.debugDraw().cubes().empty());
    EXPECT_TRUE(path.Nodes.empty());
}

}  // namespace
}  // namespace paths::test
