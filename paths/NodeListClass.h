#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/core/FieldCodec.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"

namespace paths {

/// A node of a path and the speed of travel toward it. A value record:
/// copied, never shared.
struct NodeListClass {
    engine::Ref<engine::Object> Node;  ///< the node, or none
    float Speed = 0.0f;                ///< world units per second

    /// Equal when both the node and the speed are equal.
    friend bool operator==(const NodeListClass& a, const NodeListClass& b) noexcept {
        return a.Node == b.Node && a.Speed == b.Speed;
    }
};

/// Removes the first record equal to `record`; false when none is listed.
bool removeFirstEqual(std::vector<NodeListClass>& records, const NodeListClass& record);

}  // namespace paths

namespace engine {

/// Scene JSON: {"Node": "object/path" or null, "Speed": 15}.
template <>
struct FieldCodec<paths::NodeListClass> {
    static std::optional<std::string> read(paths::NodeListClass& out, const Json& j, LoadContext& ctx);
    static Json write(const paths::NodeListClass& v);
};

}  // namespace engine
