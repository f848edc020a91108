/*
 * Stands in for the Java side with a table of static field values and a counter that numbers
 * objects; no Java runs. The constructor fills the table, getStatic answers from it and may add to
 * it, and defineStatic overwrites entries. Instance and static method calls are not simulated:
 * their answer depends only on whether the caller wants an object. Each of these requests,
 * constructions included, also leaves one entry in calls_ through record().
 */
#include "platform/device/AndroidBridge.h"

namespace engine {

namespace {

struct KnownField {
    const char* className;
    const char* field;
    const char* value;
};

// The constants the share and store code reads, as Android defines them.
constexpr KnownField kKnownFields[] = {
    {"android.content.Intent", "ACTION_SEND", "android.intent.action.SEND"},
    {"android.content.Intent", "ACTION_VIEW", "android.intent.action.VIEW"},
    {"android.content.Intent", "ACTION_CHOOSER", "android.intent.action.CHOOSER"},
    {"android.content.Intent", "EXTRA_SUBJECT", "android.intent.extra.SUBJECT"},
    {"android.content.Intent", "EXTRA_TEXT", "android.intent.extra.TEXT"},
    {"android.content.Intent", "EXTRA_TITLE", "android.intent.extra.TITLE"},
    {"android.content.Intent", "EXTRA_STREAM", "android.intent.extra.STREAM"},
};

constexpr int kFlagActivityNewTask = 0x10000000;

}  // namespace

// The make() call here takes id 1, so the first object made afterwards gets id 2. Nothing here
// passes through record(), so the call log starts empty.
AndroidBridge::AndroidBridge() {
    for (const KnownField& known : kKnownFields) defineStatic(known.className, known.field, known.value);
    defineStatic("android.content.Intent", "FLAG_ACTIVITY_NEW_TASK", kFlagActivityNewTask);
    defineStatic("com.unity3d.player.UnityPlayer", "currentActivity", make("android.app.Activity"));
}

JavaObject AndroidBridge::object(const JavaValue& value) {
    return value.isObject() ? JavaObject(*this, value.handle()) : JavaObject();
}

void AndroidBridge::defineStatic(const std::string& className, const std::string& field, JavaValue value) {
    statics_.insert_or_assign({className, field}, std::move(value));
}

JavaValue AndroidBridge::newObject(const std::string& className, std::vector<JavaValue> args) {
    // The handle has to exist before the request is recorded, because the entry carries the new
    // object's id.
    JavaHandle handle = make(className);
    record(AndroidCallKind::NewObject, className, handle.id, "<init>", args);
    return handle;
}

// An unknown field reads as a symbol naming it, or, when game code wants an
// object, as a fresh object kept for the next read of the same field.
JavaValue AndroidBridge::getStatic(const std::string& className, std::string_view field, bool wantsObject) {
    record(AndroidCallKind::GetStatic, className, 0, field, {});
    std::pair<std::string, std::string> key{className, std::string(field)};
    // A defined value is returned as it is, even when wantsObject is true and the value is text or
    // a number.
    if (const auto it = statics_.find(key); it != statics_.end()) return it->second;
    // Reading FOO of a.B gives the symbol "a.B.FOO". It is not stored, so a later defineStatic or
    // object read of that field still takes effect.
    if (!wantsObject) return JavaValue::symbol(className + "." + std::string(field));
    JavaValue value = make(kUnknownClass);
    statics_.emplace(std::move(key), value);
    return value;
}

JavaValue AndroidBridge::callStatic(const std::string& className, std::string_view method,
                                    std::vector<JavaValue> args, bool wantsObject) {
    record(AndroidCallKind::CallStatic, className, 0, method, args);
    // Unlike getStatic, nothing is remembered: repeating the same call yields a new object with a
    // new id.
    return wantsObject ? JavaValue(make(kUnknownClass)) : JavaValue();
}

JavaValue AndroidBridge::call(const JavaHandle& target, std::string_view method, std::vector<JavaValue> args,
                              bool wantsObject) {
    record(AndroidCallKind::Call, target.className, target.id, method, args);
    return wantsObject ? JavaValue(make(kUnknownClass)) : JavaValue();
}

// Ids are never reused, and clear() leaves nextId_ alone, so numbering carries on after the log is
// emptied.
JavaHandle AndroidBridge::make(std::string className) { return JavaHandle{nextId_++, std::move(className)}; }

void AndroidBridge::record(AndroidCallKind kind, std::string className, int target, std::string_view member,
                           const std::vector<JavaValue>& args) {
    AndroidCall entry{kind, std::move(className), target, std::string(member), {}};
    entry.arguments.reserve(args.size());
    for (const JavaValue& arg : args) entry.arguments.push_back(arg.describe());
    calls_.push_back(std::move(entry));
}

}  // namespace engine
