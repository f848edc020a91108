#pragma once

#include <glm/glm.hpp>

#include "paths/NodeListClass.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {
class DebugDraw;
}

namespace paths {

class CarPath;

/// A waypoint of a path: its own scene object under the path's node holder.
/// Plain, stop, smooth stop or curve node by its flags; keeps the links to
/// its neighbours for authoring and the derived ends of its curve.
class NodeScript final : public engine::Component {
public:
    bool CurvePoint = false;      ///< a curve node
    bool StopPoint = false;       ///< a stop node; stops are not honoured while editing
    bool SmoothStopping = false;  ///< with StopPoint: slow into the stop, speed up after it
    float StopTime = 1.0f;        ///< seconds waited at a stop node
    float EntryDistance = 2.0f;   ///< the curve begins this far before the node, toward BefNode
    float ExitDistance = 2.0f;    ///< the curve ends this far after the node, toward AftNode
    float Speed = 15.0f;          ///< speed of travel toward this node
    engine::Ref<engine::Object> BefNode;  ///< the node before this one
    engine::Ref<engine::Object> AftNode;  ///< the node after this one
    glm::vec3 CurveStartPoint{0.0f};      ///< derived by the preview drawing
    glm::vec3 CurveEndPoint{0.0f};        ///< derived by the preview drawing
    engine::Ref<engine::Object> Car;      ///< the moving object whose path this is
    NodeListClass ThisNodeClass;          ///< this node and its Speed

    /// Authoring: adds a node at the end of this node's path.
    void AddNode();
    /// Authoring: takes this node out of its path, relinks its neighbours and destroys it.
    void RemoveNode();

    void onStart() override;
    void onDestroy() override;
    void onFieldsEdited() override;
    void onDrawPreview(engine::DebugDraw& draw) override;

    [[nodiscard]] bool isSmoothStop() const noexcept { return StopPoint && SmoothStopping; }
    /// The path behaviour on Car, or nullptr.
    [[nodiscard]] CarPath* path() const;

private:
    void relinkNeighbours();
    void drawCurve(engine::DebugDraw& draw, glm::vec3 position);
};

/// The node behaviour of a node object, or nullptr (none, destroyed, or not a node).
[[nodiscard]] NodeScript* nodeOf(const engine::Ref<engine::Object>& node);

}  // namespace paths
