#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <optional>
#include <vector>

#include "paths/NodeListClass.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Sequence.h"

namespace engine {
class DebugDraw;
class TypeRegistry;
}  // namespace engine

namespace paths {

class NodeScript;
void registerPathsTypes(engine::TypeRegistry& registry);

/// Moves its object through the nodes of a path: straight legs between
/// nodes, sampled curves around curve nodes, waits at stop nodes and speed
/// ramps around smooth stop nodes, one step per physics tick. Also the
/// authoring commands that build the path while editing.
class CarPath : public engine::Component {
public:
    std::vector<engine::Ref<engine::Object>> Nodes;  ///< the nodes in the order of travel
    std::vector<NodeListClass> NodesProperties;      ///< per-node speeds as the designer edits them
    float RotationSpeed = 50.0f;                     ///< turn rate, set by the speed bands
    std::int32_t NumberOfTurnPoints = 100;           ///< curve samples per curve node; not saved
    float NodeThreshold = 0.25f;                     ///< arrival distance, set by the speed bands
    bool Repeat = true;                  ///< start over after the last point; a closed loop
    bool ReverseDirections = false;      ///< travel the points in reverse order
    bool SingleSpeedForAllNodes = false; ///< every node takes SingleSpeed
    float SingleSpeed = 0.0f;            ///< the common speed
    engine::Ref<engine::Object> NodeParent;  ///< the node holder: its children are the nodes
    std::vector<glm::vec3> points;           ///< the sampled path; not saved
    std::optional<engine::Sequence> ienum;   ///< the sequence stepped while editing; not saved
    /// Saved by SampleRotation; all zeros until then. Not saved with the scene.
    glm::quat SampledRotation{0.0f, 0.0f, 0.0f, 0.0f};
    float OriginalSpeed = 0.0f;  ///< a node's set speed during a speed ramp; not saved

    // --- authoring commands -----------------------------------------------------
    /// Appends a new node at the end of the path (creating the node holder if needed).
    void AddNode();
    /// Removes the last node.
    void RemoveNode();
    /// Rebuilds Nodes from the node holder's children, then recalculates.
    void ReevaluatePath();
    /// Refills the property list from the nodes, retunes, resamples and restarts the following.
    void RecalculatePath();
    /// Moves the object to the first node, turned as SampleRotation saved it.
    void MTSP();
    /// Saves the object's current rotation for MTSP.
    void SampleRotation();

    /// A new following sequence, not started.
    [[nodiscard]] engine::Sequence Following();

    void onStart() override;
    void onFieldsEdited() override;
    void onDrawPreview(engine::DebugDraw& draw) override;

    /// Mean Speed of the nodes of Nodes (NaN without nodes).
    [[nodiscard]] float averageNodeSpeed() const;

protected:
    /// Editing: steps the kept following sequence up to 2501 times.
    virtual void EditorUpdate();

private:
    friend void registerPathsTypes(engine::TypeRegistry& registry);

    enum class Bands { Start, Recalculate };

    void startPreparation();
    void fillProperties();
    void applyBands(Bands table);
    void samplePoints();
    void startOrRefuse();
    [[nodiscard]] engine::Object* nodeObjectAt(std::int32_t index) const;
    [[nodiscard]] NodeScript* nodeAt(std::int32_t index) const;
    [[nodiscard]] float settledSpeed() const noexcept;
    engine::Sequence follow(bool deferFirstStep);

    bool stepping_ = false;  // inside EditorUpdate's advances
};

}  // namespace paths
