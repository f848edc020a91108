/*
 * Prints a recorded request on one line, for example "GetStatic a.B.FOO()" for a static read
 * without arguments.
 */
#include "platform/device/AndroidCall.h"

#include <ostream>

namespace engine {

namespace {

[[nodiscard]] const char* kindName(AndroidCallKind kind) noexcept {
    switch (kind) {
        case AndroidCallKind::NewObject: return "NewObject";
        case AndroidCallKind::GetStatic: return "GetStatic";
        case AndroidCallKind::CallStatic: return "CallStatic";
        case AndroidCallKind::Call: return "Call";
    }
    // Reached only by a value outside the four enumerators.
    return "?";
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const AndroidCall& call) {
    out << kindName(call.kind) << ' ' << call.className;
    // Target 0 means no object, so static requests print without a "#id" part.
    if (call.target != 0) out << '#' << call.target;
    out << '.' << call.member << '(';
    for (std::size_t i = 0; i < call.arguments.size(); ++i) out << (i ? ", " : "") << call.arguments[i];
    return out << ')';
}

}  // namespace engine
