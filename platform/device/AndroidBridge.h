#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/device/AndroidCall.h"
#include "platform/device/JavaClass.h"
#include "platform/device/JavaObject.h"
#include "platform/device/JavaValue.h"

namespace engine {

/// The way game code reaches Android's Java classes. This build runs natively
/// and in the browser, where there is no Android: the bridge records every
/// request, in order and with its arguments, and answers with handles and the
/// constants game code needs, so that tests can check exactly what was asked.
/// A world service.
///
///   JavaClass intent = bridge.findClass("android.content.Intent");
///   JavaObject share = intent.newObject();
///   share.call("setAction", intent.getStatic("ACTION_SEND"));
///
/// Objects are numbered from 1 in the order they are made; the current
/// activity (UnityPlayer.currentActivity) is object 1.
class AndroidBridge {
public:
    /// The class of objects a method returns when the bridge cannot know it.
    static constexpr const char* kUnknownClass = "java.lang.Object";

    AndroidBridge();

    /// A class by full name; any name is accepted, nothing is recorded.
    [[nodiscard]] JavaClass findClass(std::string name) { return JavaClass(*this, std::move(name)); }
    /// The object a value holds; a null object for other values.
    [[nodiscard]] JavaObject object(const JavaValue& value);

    /// Gives a static field a value (beyond the well-known ones).
    void defineStatic(const std::string& className, const std::string& field, JavaValue value);

    /// Every request so far, in order.
    [[nodiscard]] const std::vector<AndroidCall>& calls() const noexcept { return calls_; }
    /// Forgets the recorded requests; objects made so far stay valid.
    void clear() noexcept { calls_.clear(); }

    // --- what JavaClass and JavaObject ask for ------------------------------
    JavaValue newObject(const std::string& className, std::vector<JavaValue> args);
    JavaValue getStatic(const std::string& className, std::string_view field, bool wantsObject);
    JavaValue callStatic(const std::string& className, std::string_view method,
                         std::vector<JavaValue> args, bool wantsObject);
    JavaValue call(const JavaHandle& target, std::string_view method, std::vector<JavaValue> args,
                   bool wantsObject);

private:
    JavaHandle make(std::string className);
    void record(AndroidCallKind kind, std::string className, int target, std::string_view member,
                const std::vector<JavaValue>& args);

    std::map<std::pair<std::string, std::string>, JavaValue, std::less<>> statics_;
    std::vector<AndroidCall> calls_;
    int nextId_ = 1;
};

}  // namespace engine
