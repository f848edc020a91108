/*
 * Turns a scene's JSON description of a call by name into a binding that can be fired later, and
 * back into JSON. Reading has two phases: the shape of the JSON is checked at once, while object
 * paths are handed to the load context and become references only when it resolves them. The
 * target's resolver also checks that the operation exists there and takes the kind of argument
 * given, so a mismatch is reported at load rather than when the binding fires. Firing passes the
 * operation and argument to the target's sendMessage.
 */
#include "platform/core/OperationBinding.h"

#include <array>

#include "platform/core/JsonText.h"
#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"

namespace engine {

namespace {

constexpr std::array<std::string_view, 4> kBindingKeys = {"target", "operation", "string", "object"};

std::string describeKind(ArgKind kind) {
    switch (kind) {
        case ArgKind::None: return "no argument";
        case ArgKind::String: return "a string (\"string\")";
        case ArgKind::Object: return "a transform (\"object\")";
    }
    return "an unknown argument";
}

std::optional<std::string> checkKeys(const Json& j) {
    for (const auto& [key, value] : j.items()) {
        bool known = false;
        for (std::string_view k : kBindingKeys) known = known || key == k;
        if (!known)
            return "unknown key " + quotedPreview(key) + " (a binding has target, operation, string, object)";
    }
    // The argument's kind is derived from which of these two keys is present, so both together
    // would be ambiguous; neither means no argument.
    if (j.contains("string") && j.contains("object"))
        return "a binding takes one argument: \"string\" or \"object\", not both";
    return std::nullopt;
}

}  // namespace

int OperationBinding::invoke() const {
    Object* receiver = target.get();
    // An empty target, as in a binding not yet resolved, makes the call do nothing and count 0
    // receivers.
    if (receiver == nullptr) return 0;
    return receiver->sendMessage(operation, arg);
}

// One live component that has the operation with the right kind is enough, even if another has it
// with a different kind. With a string binding, a first component taking no argument and a second
// taking a string gives success; without the second, the error names the first one's kind.
std::optional<std::string> OperationBinding::checkTarget(const Object& target,
                                                         std::string_view operation, ArgKind kind) {
    const OperationInfo* mismatch = nullptr;
    for (const Component* c : target.getComponents<Component>()) {
        const TypeInfo* type = c->typeInfo();
        const OperationInfo* op = type ? type->operation(operation) : nullptr;
        if (op == nullptr) continue;
        if (op->arg == kind) return std::nullopt;
        mismatch = op;
    }
    if (mismatch != nullptr)
        return "operation " + quotedPreview(operation) + " on object " + quotedPreview(target.path()) + " takes " +
               describeKind(mismatch->arg) + ", the binding gives " + describeKind(kind);
    return "object " + quotedPreview(target.path()) + " has no component with operation " + quotedPreview(operation);
}

std::optional<std::string> FieldCodec<OperationBinding>::read(OperationBinding& out, const Json& j,
                                                              LoadContext& ctx) {
    if (!j.is_object())
        return detail::expected("a binding {\"target\": path, \"operation\": name}", j);
    if (auto error = checkKeys(j)) return error;
    if (!j.contains("target") || !j["target"].is_string())
        return "a binding needs a \"target\" object path";
    if (!j.contains("operation") || !j["operation"].is_string() ||
        j["operation"].get_ref<const std::string&>().empty())
        return "a binding needs an \"operation\" name";

    // Clears values left from an earlier read, so an absent "string" or "object" leaves the kind
    // at None.
    out = OperationBinding{};
    out.operation = j["operation"].get<std::string>();
    if (j.contains("string")) {
        if (!j["string"].is_string()) return "\"string\": " + *detail::expected("a string", j["string"]);
        out.arg = OperationArg::string(j["string"].get<std::string>());
    }
    if (j.contains("object")) {
        if (!j["object"].is_string())
            return "\"object\": " + *detail::expected("an object path", j["object"]);
        // The kind is set now, ahead of the reference, because the target's resolver compares it
        // and must not depend on which path resolves first.
        out.arg.kind = ArgKind::Object;
        OperationBinding* slot = &out;
        ctx.resolveLater(j["object"].get<std::string>(), [slot](Object& argument) {
            slot->arg.object.reset(&argument);
            return std::optional<std::string>();
        });
    }

    // Every component of the scene exists when references resolve, so the
    // target's operations can be checked here.
    OperationBinding* slot = &out;
    // The resolver writes through a pointer to out, so the binding must stay at the same address
    // until references resolve. The target is set only after the check passes; a rejected binding
    // keeps an empty target.
    ctx.resolveLater(j["target"].get<std::string>(), [slot](Object& target) {
        if (auto error = OperationBinding::checkTarget(target, slot->operation, slot->arg.kind))
            return error;
        slot->target.reset(&target);
        return std::optional<std::string>();
    });
    return std::nullopt;
}

Json FieldCodec<OperationBinding>::write(const OperationBinding& v) {
    Json j = Json::object();
    j["target"] = v.target ? Json(v.target->path()) : Json(nullptr);
    j["operation"] = v.operation;
    // The kind decides which argument key is written, so at most one appears, as checkKeys
    // demands.
    if (v.arg.kind == ArgKind::String) j["string"] = v.arg.text;
    if (v.arg.kind == ArgKind::Object) j["object"] = v.arg.object ? Json(v.arg.object->path()) : Json(nullptr);
    return j;
}

}  // namespace engine
