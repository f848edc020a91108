#pragma once

#include <optional>
#include <string>

#include "platform/core/FieldCodec.h"

namespace engine {

/// A call made by an animation: `time` seconds of animation time after
/// `flag` turns on, `operation` is sent to the animator's event target.
struct AnimationEvent {
    std::string flag;
    float time = 0.0f;
    std::string operation;
};

/// Scene JSON: {"flag": "jump", "time": 0.4, "operation": "JumpEndAnim"};
/// all three keys are required, the time is a finite number of seconds >= 0.
template <>
struct FieldCodec<AnimationEvent> {
    static std::optional<std::string> read(AnimationEvent& out, const Json& j, LoadContext& ctx);
    static Json write(const AnimationEvent& v);
};

}  // namespace engine
