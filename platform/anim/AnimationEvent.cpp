/*
 * Converts an animation event to and from scene JSON. Reading checks the object's shape, then its
 * keys, then each value, and returns the first problem as text or nullopt on success.
 */
#include "platform/anim/AnimationEvent.h"

#include "platform/core/JsonText.h"

namespace engine {

namespace {

std::optional<std::string> readName(std::string& out, const Json& j, const char* key) {
    if (!j.contains(key)) return "an animation event needs \"" + std::string(key) + "\"";
    const Json& value = j[key];
    if (!value.is_string() || value.get_ref<const std::string&>().empty())
        return "\"" + std::string(key) + "\": " + *detail::expected("a non-empty string", value);
    out = value.get<std::string>();
    return std::nullopt;
}

}  // namespace

std::optional<std::string> FieldCodec<AnimationEvent>::read(AnimationEvent& out, const Json& j,
                                                            LoadContext& ctx) {
    if (!j.is_object())
        return detail::expected("an event {\"flag\": name, \"time\": seconds, \"operation\": name}", j);
    // Unknown keys are looked for before missing ones, so a misspelt "tme" is reported by that
    // name and not as an absent "time".
    for (const auto& [key, value] : j.items()) {
        if (key != "flag" && key != "time" && key != "operation")
            return "unknown key " + quotedPreview(key) + " (an animation event has flag, time, operation)";
    }
    // Filled aside and moved out only after the last check, so a failed read leaves `out`
    // untouched.
    AnimationEvent event;
    if (auto error = readName(event.flag, j, "flag")) return error;
    if (auto error = readName(event.operation, j, "operation")) return error;
    if (!j.contains("time")) return "an animation event needs \"time\"";
    if (auto error = FieldCodec<float>::read(event.time, j["time"], ctx)) return "\"time\": " + *error;
    // Zero passes: such an event is due at the clock value of the turn-on itself.
    if (event.time < 0.0f) return "\"time\": expected seconds >= 0, got " + detail::describe(j["time"]);
    out = std::move(event);
    return std::nullopt;
}

Json FieldCodec<AnimationEvent>::write(const AnimationEvent& v) {
    return Json{{"flag", v.flag}, {"time", v.time}, {"operation", v.operation}};
}

}  // namespace engine
