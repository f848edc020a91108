#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace engine {

/// What was asked of Java.
enum class AndroidCallKind { NewObject, GetStatic, CallStatic, Call };

/// One request the Android bridge received. For NewObject the target is the
/// new object and the member is "<init>"; static requests have target 0; a
/// Call names the target object's class.
struct AndroidCall {
    AndroidCallKind kind = AndroidCallKind::Call;
    std::string className;
    int target = 0;
    std::string member;
    std::vector<std::string> arguments;  ///< as JavaValue::describe() gives them

    bool operator==(const AndroidCall&) const = default;
};

/// "Call android.content.Intent#2.putExtra(a, b)": readable test failures.
std::ostream& operator<<(std::ostream& out, const AndroidCall& call);

}  // namespace engine
