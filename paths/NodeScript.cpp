#include "paths/NodeScript.h"

#include <algorithm>

#include "paths/CarPath.h"
#include "paths/PathMath.h"
#include "platform/core/DebugDraw.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"

namespace paths {

namespace {

constexpr glm::vec4 kBlue{0.0f, 0.0f, 1.0f, 1.0f};
constexpr glm::vec4 kYellow{1.0f, 0.92156863f, 0.015686275f, 1.0f};
constexpr glm::vec4 kRed{1.0f, 0.0f, 0.0f, 1.0f};
constexpr int kPreviewPoints = 50;

}  // namespace

NodeScript* nodeOf(const engine::Ref<engine::Object>& node) {
    engine::Object* object = node.get();
    return object != nullptr ? object->getComponent<NodeScript>() : nullptr;
}

CarPath* NodeScript::path() const {
    engine::Object* car = Car.get();
    return car != nullptr ? car->getComponent<CarPath>() : nullptr;
}

void NodeScript::AddNode() {
    if (CarPath* carPath = path()) carPath->AddNode();
}

void NodeScript::RemoveNode() {
    if (CarPath* carPath = path()) {
        auto& nodes = carPath->Nodes;
        const auto it = std::find(nodes.begin(), nodes.end(), &object());
        if (it != nodes.end()) nodes.erase(it);
        removeFirstEqual(carPath->NodesProperties, ThisNodeClass);
    }
    relinkNeighbours();
    world().destroyImmediate(object());
}

void NodeScript::onDestroy() {
    if (CarPath* carPath = path()) {
        auto& nodes = carPath->Nodes;
        const auto it = std::find(nodes.begin(), nodes.end(), &object());
        if (it != nodes.end()) nodes.erase(it);
        // Only an equal record goes: one that carries another speed stays listed.
        removeFirstEqual(carPath->NodesProperties, ThisNodeClass);
    }
    relinkNeighbours();
}

void NodeScript::relinkNeighbours() {
    if (NodeScript* before = nodeOf(BefNode)) before->AftNode = AftNode;
    if (NodeScript* after = nodeOf(AftNode)) after->BefNode = BefNode;
}

void NodeScript::onStart() {
    ThisNodeClass = {&object(), Speed};
    CarPath* carPath = path();
    if (carPath == nullptr) return;
    auto& nodes = carPath->Nodes;
    if (std::find(nodes.begin(), nodes.end(), &object()) != nodes.end()) return;
    // A node that is not listed yet (a copy made while editing) claims its neighbours.
    if (NodeScript* after = nodeOf(AftNode); after != nullptr && after->BefNode.get() != &object())
        after->BefNode = &object();
    if (NodeScript* before = nodeOf(BefNode); before != nullptr && before->AftNode.get() != &object())
        before->AftNode = &object();
    // Without a node holder there is nothing to rebuild the list from; it is
    // kept rather than emptied.
    engine::Object* holder = carPath->NodeParent.get();
    if (holder == nullptr) return;
    nodes.clear();
    for (engine::Object* child : holder->children()) nodes.emplace_back(child);
}

void NodeScript::onFieldsEdited() {
    ThisNodeClass = {&object(), Speed};
    // A node is a curve node or a stop node, never both: the curve wins.
    if (CurvePoint) {
        StopPoint = false;
    } else if (StopPoint) {
        CurvePoint = false;
    }
}

void NodeScript::onDrawPreview(engine::DebugDraw& draw) {
    const glm::vec3 position = object().position();
    if (engine::Object* before = BefNode.get()) draw.line(position, before->position());
    if (CurvePoint) {
        if (!StopPoint) drawCurve(draw, position);
        return;
    }
    if (StopPoint) {
        draw.setColor(kYellow);
        draw.cube(position, glm::vec3(0.5f));
        return;
    }
    draw.setColor(kRed);
    draw.cube(position, glm::vec3(0.5f));
    CarPath* carPath = path();
    if (carPath == nullptr || !carPath->Repeat || carPath->Nodes.empty()) return;
    if (!BefNode) BefNode = carPath->Nodes.back();
    if (!AftNode) AftNode = carPath->Nodes.front();
}

void NodeScript::drawCurve(engine::DebugDraw& draw, glm::vec3 position) {
    // The samples show the curve as last derived, in the colour the call began with.
    for (int i = 0; i < kPreviewPoints; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(kPreviewPoints - 1);
        draw.cube(curvePoint(CurveStartPoint, position, CurveEndPoint, t), glm::vec3(0.1f));
    }
    draw.setColor(kBlue);
    draw.cube(position, glm::vec3(0.5f));
    // Without a before-node there is nothing to begin the curve toward: the
    // stored start point is kept, as the end point is without an after-node.
    if (engine::Object* before = BefNode.get()) {
        CurveStartPoint = straightStep(position, before->position(), EntryDistance);
    } else {
        engine::Log::error("There must be another node before the curve node");
    }
    if (engine::Object* after = AftNode.get()) {
        CurveEndPoint = straightStep(position, after->position(), ExitDistance);
    } else {
        engine::Log::error("There must be another node after the curve node");
    }
    draw.cube(CurveStartPoint, glm::vec3(0.15f));
    draw.cube(CurveEndPoint, glm::vec3(0.15f));
    draw.line(position, CurveStartPoint);
    draw.line(position, CurveEndPoint);
}

}  // namespace paths
