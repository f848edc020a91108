#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/device/JavaObject.h"
#include "platform/device/JavaValue.h"

namespace engine {

/// A Java class reached through the Android bridge, by its full name
/// ("android.content.Intent").
class JavaClass {
public:
    JavaClass(AndroidBridge& bridge, std::string name) : bridge_(&bridge), name_(std::move(name)) {}

    [[nodiscard]] const std::string& name() const noexcept { return name_; }

    /// A new object of this class, made with a constructor taking args.
    template <class... A>
    JavaObject newObject(const A&... args) {
        return newObjectWith({javaArgument(args)...});
    }
    /// A static field's value: a known constant, an object, or a symbol naming
    /// the field.
    [[nodiscard]] JavaValue getStatic(std::string_view field);
    /// A static field that holds an object (a fresh handle when the bridge
    /// knows no object for it).
    [[nodiscard]] JavaObject getStaticObject(std::string_view field);
    /// Calls a static method whose result is not an object (or is not used).
    template <class... A>
    JavaValue callStatic(std::string_view method, const A&... args) {
        return callStaticWith(method, {javaArgument(args)...}, false);
    }
    /// Calls a static method that returns an object.
    template <class... A>
    JavaObject callStaticObject(std::string_view method, const A&... args) {
        return objectOf(callStaticWith(method, {javaArgument(args)...}, true));
    }

private:
    JavaObject newObjectWith(std::vector<JavaValue> args);
    JavaValue callStaticWith(std::string_view method, std::vector<JavaValue> args, bool wantsObject);
    [[nodiscard]] JavaObject objectOf(const JavaValue& value) const;

    AndroidBridge* bridge_;
    std::string name_;
};

}  // namespace engine
