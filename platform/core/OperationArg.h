#pragma once

#include <string>

#include "platform/core/Ref.h"

namespace engine {

class Object;

/// What a scene-bound operation takes: nothing, one string or one transform.
enum class ArgKind { None, String, Object };

/// The argument of a call by name (a control, a course event, an animation event).
struct OperationArg {
    ArgKind kind = ArgKind::None;
    std::string text;
    Ref<Object> object;

    [[nodiscard]] static OperationArg none() { return {}; }
    [[nodiscard]] static OperationArg string(std::string text) {
        return {ArgKind::String, std::move(text), {}};
    }
    [[nodiscard]] static OperationArg transform(Object* target) {
        return {ArgKind::Object, {}, Ref<Object>(target)};
    }
};

}  // namespace engine
