#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/core/FieldCodec.h"
#include "platform/core/OperationArg.h"
#include "platform/core/Ref.h"

namespace engine {

/// A call by name bound in scene data: a button's click, a course event.
/// The operation goes to every component of the target that has it.
struct OperationBinding {
    Ref<Object> target;
    std::string operation;
    /// Nothing, a string or a transform, as the operation takes.
    OperationArg arg;

    /// Calls the operation on the target; returns how many components took it
    /// (0 when the target is gone or a transform argument was destroyed).
    int invoke() const;

    /// Why no component of `target` can take `operation` with an argument of
    /// `kind`, or nothing when one can. Used by the scene loader's check.
    [[nodiscard]] static std::optional<std::string> checkTarget(const Object& target,
                                                                std::string_view operation,
                                                                ArgKind kind);
};

/// Scene JSON: {"target": "path", "operation": "StartGameMethod"} plus at most
/// one argument, "string": "text" or "object": "path". The loader refuses a
/// binding whose target has no component with that operation taking that
/// argument, so that a misspelt name fails on load rather than on the click.
template <>
struct FieldCodec<OperationBinding> {
    static std::optional<std::string> read(OperationBinding& out, const Json& j, LoadContext& ctx);
    static Json write(const OperationBinding& v);
};

}  // namespace engine
