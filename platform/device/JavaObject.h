#pragma once

#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/device/JavaValue.h"

namespace engine {

class AndroidBridge;
class JavaObject;

/// A call argument as a JavaValue (objects become their handle).
template <class T>
[[nodiscard]] JavaValue javaArgument(const T& value);

/// A Java object reached through the Android bridge. A default one is null:
/// calls on it are refused with a log line, as Java would throw.
class JavaObject {
public:
    JavaObject() = default;
    JavaObject(AndroidBridge& bridge, JavaHandle handle) : bridge_(&bridge), handle_(std::move(handle)) {}

    [[nodiscard]] bool valid() const noexcept { return bridge_ != nullptr && handle_.id != 0; }
    [[nodiscard]] int id() const noexcept { return handle_.id; }
    [[nodiscard]] const std::string& className() const noexcept { return handle_.className; }
    [[nodiscard]] const JavaHandle& handle() const noexcept { return handle_; }

    /// Calls a method whose result is not an object (or is not used).
    template <class... A>
    JavaValue call(std::string_view method, const A&... args) {
        return callWith(method, {javaArgument(args)...}, false);
    }
    /// Calls a method that returns an object.
    template <class... A>
    JavaObject callObject(std::string_view method, const A&... args) {
        return objectOf(callWith(method, {javaArgument(args)...}, true));
    }

private:
    JavaValue callWith(std::string_view method, std::vector<JavaValue> args, bool wantsObject);
    [[nodiscard]] JavaObject objectOf(const JavaValue& value) const;

    AndroidBridge* bridge_ = nullptr;
    JavaHandle handle_;
};

template <class T>
JavaValue javaArgument(const T& value) {
    if constexpr (std::is_same_v<T, JavaObject>) {
        return JavaValue(value.handle());
    } else {
        return JavaValue(value);
    }
}

}  // namespace engine
