/*
 * Sends calls on a Java object to the bridge by its handle and wraps object results.
 */
#include "platform/device/JavaObject.h"

#include "platform/core/Log.h"
#include "platform/device/AndroidBridge.h"

namespace engine {

JavaValue JavaObject::callWith(std::string_view method, std::vector<JavaValue> args, bool wantsObject) {
    if (!valid()) {
        Log::error("AndroidBridge: refused " + std::string(method) + "() on a null Java object");
        // This null value becomes a null object in objectOf, so further calls in a chain are
        // refused and logged too.
        return {};
    }
    return bridge_->call(handle_, method, std::move(args), wantsObject);
}

JavaObject JavaObject::objectOf(const JavaValue& value) const {
    if (!value.isObject() || bridge_ == nullptr) return {};
    return JavaObject(*bridge_, value.handle());
}

}  // namespace engine
