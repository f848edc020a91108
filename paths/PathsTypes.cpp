/*
 * Tells the type registry the scene-file names of NodeScript and CarPath and binds each string to
 * a member: fields hold data, operations are methods without arguments on the node side. The
 * strings are the names scenes refer to, so renaming a C++ member leaves them alone, while
 * changing a string cuts it off from scenes already written.
 */
#include "paths/PathsTypes.h"

#include "paths/CarPath.h"
#include "paths/NodeScript.h"

namespace paths {

// points, ienum, SampledRotation, OriginalSpeed and NumberOfTurnPoints live
// only as long as the object: they are not fields of the scene file.
void registerPathsTypes(engine::TypeRegistry& registry) {
    // The curve ends are stored although they are derived, because NodeScript computes them
    // nowhere but in its preview drawing. ThisNodeClass is stored too, but onStart() rebuilds it
    // from the object and Speed.
    registry.add<NodeScript>("NodeScript")
        .field("CurvePoint", &NodeScript::CurvePoint)
        .field("StopPoint", &NodeScript::StopPoint)
        .field("SmoothStopping", &NodeScript::SmoothStopping)
        .field("StopTime", &NodeScript::StopTime)
        .field("EntryDistance", &NodeScript::EntryDistance)
        .field("ExitDistance", &NodeScript::ExitDistance)
        .field("Speed", &NodeScript::Speed)
        .field("BefNode", &NodeScript::BefNode)
        .field("AftNode", &NodeScript::AftNode)
        .field("CurveStartPoint", &NodeScript::CurveStartPoint)
        .field("CurveEndPoint", &NodeScript::CurveEndPoint)
        .field("Car", &NodeScript::Car)
        .field("ThisNodeClass", &NodeScript::ThisNodeClass)
        .operation("AddNode", &NodeScript::AddNode)
        .operation("RemoveNode", &NodeScript::RemoveNode);
    // Nodes and NodesProperties are separate lists: a removed node's record leaves the second only
    // if its speed matches too.
    registry.add<CarPath>("CarPath")
        .field("Nodes", &CarPath::Nodes)
        .field("NodesProperties", &CarPath::NodesProperties)
        .field("RotationSpeed", &CarPath::RotationSpeed)
        .field("NodeThreshold", &CarPath::NodeThreshold)
        .field("Repeat", &CarPath::Repeat)
        .field("ReverseDirections", &CarPath::ReverseDirections)
        .field("SingleSpeedForAllNodes", &CarPath::SingleSpeedForAllNodes)
        .field("SingleSpeed", &CarPath::SingleSpeed)
        .field("NodeParent", &CarPath::NodeParent)
        .operation("AddNode", &CarPath::AddNode)
        .operation("RemoveNode", &CarPath::RemoveNode)
        .operation("ReevaluatePath", &CarPath::ReevaluatePath)
        .operation("RecalculatePath", &CarPath::RecalculatePath)
        .operation("MTSP", &CarPath::MTSP)
        .operation("SampleRotation", &CarPath::SampleRotation)
        .operation("EditorUpdate", &CarPath::EditorUpdate);
}

}  // namespace paths
