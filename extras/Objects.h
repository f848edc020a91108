#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/core/FieldCodec.h"
#include "platform/render/Material.h"

namespace extras {

/// One theme entry: a material and the three colours, as hexadecimal colour
/// text, that the theming behaviour gives it when the entry is asked for by name.
struct Objects {
    std::string Name;  ///< the name the entry is asked for by
    /// The material to recolour, taken from the material library by `matName`
    /// when the theming behaviour is created.
    std::shared_ptr<engine::Material> mat;
    std::string MaterialColor;  ///< for the main colour
    std::string TopColor;       ///< for "_TopColor"
    std::string BottomColor;    ///< for "_BottomColor"
    /// The library name of `mat` ("mat" in scene files; empty or null: none).
    std::string matName;
};

}  // namespace extras

/// Scene JSON: {"Name": "Night", "mat": "Track", "MaterialColor": "#203040",
/// "TopColor": "#405060", "BottomColor": "#102030"}; "Name" is required, the
/// others may be left out (an entry without a material sets no colour).
template <>
struct engine::FieldCodec<extras::Objects> {
    static std::optional<std::string> read(extras::Objects& out, const Json& j, LoadContext& ctx);
    static Json write(const extras::Objects& v);
};
