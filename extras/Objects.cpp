/*
 * Converts one theme entry between scene JSON and the struct. Reading refuses unknown keys first,
 * then a missing name, then fills the text fields one by one and stops at the first error. The
 * material pointer is not touched here: only its library name is read, for the theming behaviour
 * to resolve later.
 */
#include "extras/Objects.h"

#include <array>
#include <string_view>

#include "platform/core/JsonText.h"

namespace engine {

namespace {

// The keys that reading accepts; a field added to read and write must be listed here too, or
// scenes that hold it are refused.
constexpr std::array<std::string_view, 5> kKeys{"Name", "mat", "MaterialColor", "TopColor", "BottomColor"};

// An absent key leaves `out` as it was and counts as success.
std::optional<std::string> readText(const Json& j, std::string_view key, std::string& out, LoadContext& ctx) {
    if (!j.contains(key)) return std::nullopt;
    if (auto error = FieldCodec<std::string>::read(out, j[std::string(key)], ctx))
        return "\"" + std::string(key) + "\": " + *error;
    return std::nullopt;
}

}  // namespace

std::optional<std::string> FieldCodec<extras::Objects>::read(extras::Objects& out, const Json& j,
                                                             LoadContext& ctx) {
    if (!j.is_object()) return detail::expected("a theme entry {\"Name\": ..., \"mat\": ...}", j);
    for (const auto& [key, value] : j.items()) {
        bool known = false;
        for (std::string_view k : kKeys) known = known || key == k;
        // A key comes from the file: quoted as a preview, so a long one cannot
        // swell the message.
        if (!known) return "unknown theme entry key " + quotedPreview(key);
    }
    if (!j.contains("Name")) return "a theme entry needs a \"Name\"";
    if (auto error = readText(j, "Name", out.Name, ctx)) return error;
    // Null is what write gives for an entry without a material, so it is accepted here and never
    // reaches the text codec.
    if (j.contains("mat") && !j["mat"].is_null())
        if (auto error = readText(j, "mat", out.matName, ctx)) return error;
    if (auto error = readText(j, "MaterialColor", out.MaterialColor, ctx)) return error;
    if (auto error = readText(j, "TopColor", out.TopColor, ctx)) return error;
    return readText(j, "BottomColor", out.BottomColor, ctx);
}

Json FieldCodec<extras::Objects>::write(const extras::Objects& v) {
    Json j = {{"Name", v.Name},
              {"MaterialColor", v.MaterialColor},
              {"TopColor", v.TopColor},
              {"BottomColor", v.BottomColor}};
    j["mat"] = v.matName.empty() ? Json(nullptr) : Json(v.matName);
    return j;
}

}  // namespace engine
