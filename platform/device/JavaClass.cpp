/*
 * Forwards static calls, static field reads and constructions to the bridge under the class's
 * name, and wraps object results as JavaObjects on the same bridge.
 */
#include "platform/device/JavaClass.h"

#include "platform/device/AndroidBridge.h"

namespace engine {

JavaValue JavaClass::getStatic(std::string_view field) { return bridge_->getStatic(name_, field, false); }

JavaObject JavaClass::getStaticObject(std::string_view field) {
    return objectOf(bridge_->getStatic(name_, field, true));
}

JavaObject JavaClass::newObjectWith(std::vector<JavaValue> args) {
    return objectOf(bridge_->newObject(name_, std::move(args)));
}

JavaValue JavaClass::callStaticWith(std::string_view method, std::vector<JavaValue> args, bool wantsObject) {
    return bridge_->callStatic(name_, method, std::move(args), wantsObject);
}

JavaObject JavaClass::objectOf(const JavaValue& value) const {
    // Any other kind, such as null or a symbol, gives a null JavaObject.
    return value.isObject() ? JavaObject(*bridge_, value.handle()) : JavaObject();
}

}  // namespace engine
