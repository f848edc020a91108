#include "paths/CarPath.h"

#include <algorithm>
#include <cmath>

#include "paths/NodeScript.h"
#include "paths/PathMath.h"
#include "platform/core/DebugDraw.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"

namespace paths {

namespace {

constexpr int kEditorAdvances = 2500;  // after the first advance
constexpr float kRampStartSpeed = 2.0f;
constexpr float kRampStopSpeed = 0.05f;

/// The speed ramp of one approach to a node. It remembers the speed to put
/// back, so that a ramp cut short (the sequence stopped by a recalculation,
/// or the path destroyed) never leaves the node at a ramped speed.
class Ramp {
public:
    enum class Kind { None, Stopping, Accelerating };

    Ramp() = default;
    Ramp(const Ramp&) = delete;
    Ramp& operator=(const Ramp&) = delete;
    ~Ramp() { putBack(); }

    void begin(Kind kind, engine::Object& node, float restore) {
        kind_ = kind;
        node_ = &node;
        restore_ = restore;
    }
    /// The ramp is over with the node's speed already settled.
    void settle() noexcept { kind_ = Kind::None; }
    /// The approach ended before the ramp: the node gets its speed back.
    void putBack() {
        if (kind_ == Kind::None) return;
        if (NodeScript* node = nodeOf(node_)) node->Speed = restore_;
        kind_ = Kind::None;
    }
    [[nodiscard]] bool stopping() const noexcept { return kind_ == Kind::Stopping; }
    [[nodiscard]] bool accelerating() const noexcept { return kind_ == Kind::Accelerating; }

private:
    Kind kind_ = Kind::None;
    engine::Ref<engine::Object> node_;
    float restore_ = 0.0f;
};

}  // namespace

// --- authoring commands ---------------------------------------------------------------

void CarPath::AddNode() {
    engine::World& w = world();
    if (!NodeParent) {
        engine::Log::write("No Node Parent set, creating one automatically");
        engine::Object& holder = w.createObject("NodeParent");
        holder.setPosition(glm::vec3(0.0f));
        NodeParent = &holder;
    }
    engine::Object& node = w.createObject("Node");
    NodeScript& script = node.addComponent<NodeScript>();
    if (!Nodes.empty()) {
        engine::Object* last = Nodes.back().get();
        script.BefNode = last;
        node.setPosition(last != nullptr ? last->position() : object().position());
        if (NodeScript* lastNode = nodeOf(Nodes.back())) lastNode->AftNode = &node;
        if (NodeScript* firstNode = nodeOf(Nodes.front())) firstNode->BefNode = &node;
    } else {
        node.setPosition(object().position());
    }
    node.setParent(NodeParent.get(), true);
    script.Car = &object();
    Nodes.emplace_back(&node);
}

void CarPath::RemoveNode() {
    if (Nodes.empty()) {
        engine::Log::write("No nodes to remove");
        return;
    }
    const engine::Ref<engine::Object> last = Nodes.back();
    Nodes.pop_back();
    // Its destruction call drops its record and relinks its neighbours.
    if (engine::Object* node = last.get()) world().destroyImmediate(*node);
    if (Nodes.empty()) return;
    if (NodeScript* first = nodeOf(Nodes.front())) first->CurvePoint = false;
    if (NodeScript* lastLeft = nodeOf(Nodes.back())) lastLeft->CurvePoint = false;
}

void CarPath::ReevaluatePath() {
    Nodes.clear();
    if (engine::Object* holder = NodeParent.get()) {
        for (engine::Object* child : holder->children()) Nodes.emplace_back(child);
    }
    RecalculatePath();
}

void CarPath::RecalculatePath() {
    NodesProperties.clear();
    fillProperties();
    applyBands(Bands::Recalculate);
    stopAllSequences();
    points.clear();
    samplePoints();
    startOrRefuse();
}

void CarPath::MTSP() {
    if (Nodes.empty()) return;
    engine::Object* first = Nodes.front().get();
    if (first == nullptr) return;
    object().setPosition(first->position());
    // All zeros is no rotation: before SampleRotation was used the object
    // keeps the rotation it has.
    const glm::quat& q = SampledRotation;
    if (q.x == 0.0f && q.y == 0.0f && q.z == 0.0f && q.w == 0.0f) return;
    object().setRotation(SampledRotation);
}

void CarPath::SampleRotation() { SampledRotation = object().rotation(); }

void CarPath::EditorUpdate() {
    if (stepping_) return;  // called again from inside a step: the kept sequence is running
    // A kept sequence that has ended is renewed, so that stepping goes on
    // after a path that once had too few nodes gets more.
    if (!ienum || ienum->done()) ienum.emplace(Following());
    if (world().isPlaying()) return;
    stepping_ = true;
    if (ienum->advance()) {
        for (int i = 0; i < kEditorAdvances && ienum->advance(); ++i) {
        }
    }
    stepping_ = false;
}

// --- engine calls ----------------------------------------------------------------------

void CarPath::onStart() {
    if (!world().isPlaying()) ienum.emplace(Following());
    startPreparation();
}

void CarPath::onFieldsEdited() {
    for (const NodeListClass& record : NodesProperties) {
        NodeScript* node = nodeOf(record.Node);
        if (node == nullptr) continue;
        node->Speed = SingleSpeedForAllNodes ? SingleSpeed : record.Speed;
    }
}

void CarPath::onDrawPreview(engine::DebugDraw& draw) {
    if (Nodes.empty()) return;
    if (Repeat) {
        engine::Object* first = Nodes.front().get();
        engine::Object* last = Nodes.back().get();
        if (Nodes.size() >= 2 && first != nullptr && last != nullptr)
            draw.line(last->position(), first->position());
        return;
    }
    // An open path has free ends: no link around, and no curve at either end.
    if (NodeScript* first = nodeOf(Nodes.front())) {
        first->BefNode.reset();
        first->CurvePoint = false;
    }
    if (NodeScript* last = nodeOf(Nodes.back())) {
        last->AftNode.reset();
        last->CurvePoint = false;
    }
}

// --- sampling ----------------------------------------------------------------------------

void CarPath::startPreparation() {
    if (NodesProperties.empty()) fillProperties();
    applyBands(Bands::Start);
    points.clear();
    samplePoints();
    startOrRefuse();
}

void CarPath::fillProperties() {
    for (const auto& node : Nodes) {
        NodeScript* script = nodeOf(node);
        if (script == nullptr) continue;
        // A node's own record is brought up to date first: it is otherwise
        // set only by its field edit and its start, so that a speed pushed by
        // the path, or a node not started yet, would be recorded stale.
        script->ThisNodeClass = {node, script->Speed};
        NodesProperties.push_back(script->ThisNodeClass);
    }
}

float CarPath::averageNodeSpeed() const {
    float sum = 0.0f;
    int count = 0;
    for (const auto& node : Nodes) {
        if (const NodeScript* script = nodeOf(node)) {
            sum += script->Speed;
            ++count;
        }
    }
    return sum / static_cast<float>(count);  // 0 / 0: NaN, which matches no band
}

void CarPath::applyBands(Bands table) {
    const float a = averageNodeSpeed();
    const bool atStart = table == Bands::Start;
    auto set = [this](float threshold, float rotation) {
        NodeThreshold = threshold;
        RotationSpeed = rotation;
    };
    // The band from 12 to 20 leaves both values as they are.
    if (a < 12.0f) {
        set(0.35f, 30.0f);
    } else if (a >= 20.0f && a < 50.0f) {
        set(0.95f, 100.0f);
    } else if (a >= 50.0f && a < 100.0f) {
        set(atStart ? 1.35f : 1.55f, 120.0f);
    } else if (a >= 100.0f && a < 200.0f) {
        set(atStart ? 1.55f : 1.95f, 150.0f);
    } else if (a >= 200.0f && a < 300.0f) {
        set(2.75f, 250.0f);
    } else if (a >= 300.0f) {
        set(2.5f, 350.0f);
    }
}

void CarPath::samplePoints() {
    for (const auto& entry : Nodes) {
        engine::Object* node = entry.get();
        if (node == nullptr) continue;  // a destroyed node leaves no point
        const NodeScript* script = node->getComponent<NodeScript>();
        const glm::vec3 position = node->position();
        if (script != nullptr && script->CurvePoint) {
            const float last = static_cast<float>(NumberOfTurnPoints - 1);
            for (std::int32_t j = 0; j < NumberOfTurnPoints; ++j) {
                points.push_back(curvePoint(script->CurveStartPoint, position, script->CurveEndPoint,
                                            static_cast<float>(j) / last));
            }
        } else {
            points.push_back(position);
        }
    }
    if (ReverseDirections) std::reverse(points.begin(), points.end());
}

void CarPath::startOrRefuse() {
    if (Nodes.size() >= 2) {
        startSequence(Following());
    } else {
        engine::Log::write("Too few nodes to follow");
    }
}

// --- following ---------------------------------------------------------------------------

engine::Object* CarPath::nodeObjectAt(std::int32_t index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= Nodes.size()) return nullptr;
    return Nodes[static_cast<std::size_t>(index)].get();
}

NodeScript* CarPath::nodeAt(std::int32_t index) const {
    engine::Object* node = nodeObjectAt(index);
    return node != nullptr ? node->getComponent<NodeScript>() : nullptr;
}

float CarPath::settledSpeed() const noexcept {
    return SingleSpeedForAllNodes ? SingleSpeed : OriginalSpeed;
}

engine::Sequence CarPath::Following() { return follow(false); }

// One lap over `points`; while editing the lap is run again after a
// recalculation. A lap that never waited (every point already within reach)
// is the case that could otherwise restart without end: its restart waits
// one physics tick first, so that one lap at most runs per tick and nothing
// nests deeper than one restart.
engine::Sequence CarPath::follow(bool deferFirstStep) {
    if (deferFirstStep) co_await engine::waitPhysicsTick();
    Ramp ramp;
    for (;;) {
        std::int32_t node_number = 0;
        std::int32_t point_number = 0;
        glm::vec3 point{0.0f};
        bool stopping = false;
        bool accelerating = false;
        std::int32_t approached = -1;  // the node whose approach the ramp belongs to
        bool waited = false;

        for (std::size_t place = 0; place < points.size(); ++place) {
            // --- take the next point
            point = points[place];
            if (node_number != approached) {
                // A new approach: the ramp (and the speed it saves) is set up
                // once per node, not again for every curve sample toward it.
                approached = node_number;
                stopping = false;
                accelerating = false;
                NodeScript* n = nodeAt(node_number);
                NodeScript* before = nodeAt(node_number - 1);
                // A smooth stop node first in the list has no node before it
                // to measure the slow-down from: it is reached at full speed.
                if (n != nullptr && n->isSmoothStop() && before != nullptr) {
                    stopping = true;
                    OriginalSpeed = n->Speed;
                    ramp.begin(Ramp::Kind::Stopping, n->object(), OriginalSpeed);
                } else if (n != nullptr && before != nullptr && !n->isSmoothStop() &&
                           before->isSmoothStop() && n->Speed > kRampStartSpeed) {
                    // A node slower than the ramp's start has nothing to ramp up to.
                    accelerating = true;
                    OriginalSpeed = n->Speed;
                    n->Speed = kRampStartSpeed;
                    ramp.begin(Ramp::Kind::Accelerating, n->object(), settledSpeed());
                }
            }

            // --- approach, one step per physics tick
            for (;;) {
                engine::Object& car = object();
                if (glm::distance(car.position(), point) <= NodeThreshold) break;

                float speed = SingleSpeed;
                if (node_number < static_cast<std::int32_t>(Nodes.size())) {
                    NodeScript* n = nodeAt(node_number);
                    if (n == nullptr) co_return;  // the node was destroyed on the way
                    speed = n->Speed;
                }
                const float dt = world().time().deltaTime;
                const glm::vec3 from = car.position();
                const glm::vec3 position = straightStep(from, point, speed * dt);
                if (position != from) car.setPosition(position);

                if (static_cast<std::size_t>(point_number) >= points.size()) co_return;
                const glm::vec3 current = points[static_cast<std::size_t>(point_number)];
                std::optional<glm::vec3> direction;
                if (!coincide(current, position)) {
                    direction = current - position;
                } else if (static_cast<std::size_t>(point_number) + 1 < points.size()) {
                    const glm::vec3 next = points[static_cast<std::size_t>(point_number) + 1];
                    if (!coincide(next, position)) direction = next - position;
                }
                const float fraction = std::clamp(dt * RotationSpeed, 0.0f, 1.0f);
                if (direction && fraction > 0.0f)
                    car.setRotation(glm::slerp(car.rotation(), engine::lookRotation(*direction), fraction));

                if (stopping || accelerating) {
                    engine::Object* previousNode = nodeObjectAt(node_number - 1);
                    NodeScript* n = nodeAt(node_number);
                    if (previousNode == nullptr || n == nullptr) co_return;
                    const glm::vec3 a = previousNode->position();
                    const glm::vec3 b = n->object().position();
                    const float f = coincide(a, b)
                                        ? 0.0f
                                        : std::min(glm::distance(position, a) / glm::distance(a, b), 1.0f);
                    if (stopping && n->Speed > kRampStopSpeed) {
                        n->Speed = OriginalSpeed + (0.0f - OriginalSpeed) * f;
                    } else if (accelerating && n->Speed < OriginalSpeed) {
                        n->Speed = kRampStartSpeed + (OriginalSpeed - kRampStartSpeed) * f;
                    } else {
                        // The ramp is over: the point counts as reached where the object is.
                        n->Speed = settledSpeed();
                        ramp.settle();
                        stopping = false;
                        accelerating = false;
                        break;
                    }
                }
                co_await engine::waitPhysicsTick();
                waited = true;
            }

            // --- arrival
            ++point_number;
            NodeScript* found = nullptr;
            bool foundNode = false;
            for (const auto& entry : Nodes) {
                engine::Object* node = entry.get();
                if (node == nullptr) continue;
                NodeScript* script = node->getComponent<NodeScript>();
                if (coincide(node->position(), point) ||
                    (script != nullptr && coincide(script->CurveEndPoint, point))) {
                    found = script;
                    foundNode = true;
                    break;
                }
            }
            if (foundNode) {
                // The approach is over; a ramp that did not finish gives the node its speed back.
                ramp.putBack();
                stopping = false;
                accelerating = false;
                if (node_number + 1 < static_cast<std::int32_t>(Nodes.size())) ++node_number;
                if (found != nullptr && found->StopPoint) {
                    co_await engine::waitSeconds(found->StopTime);
                    waited = true;
                }
            }
            // Only the last point of the list starts the lap over: one follower at a time.
            if (Repeat && place + 1 == points.size()) startSequence(follow(!waited));
        }

        // --- no point left
        ramp.putBack();
        if (world().isPlaying()) co_return;
        if (!waited) co_await engine::waitPhysicsTick();
        if (world().isPlaying()) co_return;
        RecalculatePath();
        if (Nodes.size() < 2) co_return;
    }
}

}  // namespace paths
