/*
 * Fills a name-to-material map from JSON and hands out shared pointers to its entries. Loading
 * runs in two stages: readAll parses and checks the whole text into a separate map, and loadText
 * merges that map into the library only if no entry failed. The small readers return an error text
 * or nothing, and each caller puts its own context in front, so a message grows from the key
 * outwards to the material and the file label.
 */
#include "platform/render/MaterialLibrary.h"

#include <array>
#include <cmath>
#include <utility>

#include "platform/core/FieldCodec.h"
#include "platform/core/JsonText.h"
#include "platform/core/SceneCatalog.h"

namespace engine {

namespace {

// checkKeys spells the same list out in its message, so a new key must be added in both places and
// read in readMaterial.
constexpr std::array<std::string_view, 7> kKeys{"name",   "shader",  "color", "colors",
                                                 "floats", "texture", "offset"};

// Refusing unknown keys turns a misspelling such as "colour" into an error instead of a material
// that quietly keeps its default.
[[nodiscard]] std::optional<std::string> checkKeys(const Json& entry) {
    for (const auto& [key, value] : entry.items()) {
        bool known = false;
        for (std::string_view k : kKeys) known = known || key == k;
        if (!known)
            return "unknown key \"" + textPreview(key) +
                   "\" (known: name, shader, color, colors, floats, texture, offset)";
    }
    return std::nullopt;
}

[[nodiscard]] std::optional<std::string> readString(const Json& entry, const char* key,
                                                    std::string& out) {
    const auto it = entry.find(key);
    // A missing key is no error and leaves out as it was, so callers must test for the key
    // themselves before using the text.
    if (it == entry.end()) return std::nullopt;
    if (!it->is_string()) return "\"" + std::string(key) + "\": " + *detail::expected("a string", *it);
    out = it->get<std::string>();
    return std::nullopt;
}

[[nodiscard]] std::optional<std::string> readColors(const Json& colors, Material& material) {
    if (!colors.is_object()) return "\"colors\": " + *detail::expected("an object of colours", colors);
    for (const auto& [property, value] : colors.items()) {
        glm::vec4 color;
        // readFloats gets a pointer to the first component and fills the four floats of the vector
        // from there.
        if (auto error = detail::readFloats<4>(value, &color.x))
            return "\"colors\" \"" + textPreview(property) + "\": " + *error;
        material.setColor(property, color);
    }
    return std::nullopt;
}

[[nodiscard]] std::optional<std::string> readFloatProperties(const Json& floats, Material& material) {
    if (!floats.is_object()) return "\"floats\": " + *detail::expected("an object of numbers", floats);
    for (const auto& [property, value] : floats.items()) {
        if (!value.is_number() || !std::isfinite(value.get<double>()))
            return "\"floats\" \"" + textPreview(property) + "\": " + *detail::expected("a finite number", value);
        material.setFloat(property, value.get<float>());
    }
    return std::nullopt;
}

/// Reads one entry's properties into a material; the name is already read.
[[nodiscard]] std::optional<std::string> readMaterial(const Json& entry, Material& material) {
    if (auto error = checkKeys(entry)) return error;
    std::string text;
    if (auto error = readString(entry, "shader", text)) return error;
    // Without the contains test, an entry that names no shader would replace the default shader
    // with an empty string.
    if (entry.contains("shader")) material.setShader(text);
    if (auto it = entry.find("color"); it != entry.end()) {
        glm::vec4 color;
        if (auto error = detail::readFloats<4>(*it, &color.x)) return "\"color\": " + *error;
        material.setColor(color);
    }
    // Read after "color", so a "_Color" inside "colors" reaches the same main colour and wins when
    // an entry gives both.
    if (auto it = entry.find("colors"); it != entry.end())
        if (auto error = readColors(*it, material)) return error;
    if (auto it = entry.find("floats"); it != entry.end())
        if (auto error = readFloatProperties(*it, material)) return error;
    if (auto error = readString(entry, "texture", text)) return error;
    // text still holds the shader name when "texture" is absent, so the contains test keeps that
    // name from becoming the texture.
    if (entry.contains("texture")) material.setTexture(text);
    if (auto it = entry.find("offset"); it != entry.end()) {
        glm::vec2 offset;
        if (auto error = detail::readFloats<2>(*it, &offset.x)) return "\"offset\": " + *error;
        material.setTextureOffset(offset);
    }
    return std::nullopt;
}

// Indexes count from 0, so a first entry named Ground is described as: material 0 ("Ground"). It
// is called before the entry's type is checked, hence its own is_object test ahead of the lookup.
[[nodiscard]] std::string describeEntry(std::size_t index, const Json& entry) {
    std::string where = "material " + std::to_string(index);
    if (entry.is_object() && entry.contains("name") && entry["name"].is_string())
        where += " (\"" + textPreview(entry["name"].get<std::string>()) + "\")";
    return where;
}

}  // namespace

std::optional<std::string> MaterialLibrary::loadFile(const std::string& path) {
    const auto text = readTextFile(path);
    if (!text) return path + ": cannot open the material file";
    return loadText(*text, path);
}

std::optional<std::string> MaterialLibrary::loadText(std::string_view text, const std::string& label) {
    Map loaded;
    if (auto error = readAll(text, loaded)) return label + ": " + *error;
    // merge skips keys the library already has, but readAll has refused those, so every loaded
    // material moves over.
    materials_.merge(loaded);
    return std::nullopt;
}

// On an error, out keeps the entries read before the bad one; the caller must then discard it.
std::optional<std::string> MaterialLibrary::readAll(std::string_view text, Map& out) const {
    std::string parseError;
    const auto doc = parseJson(text, parseError);
    if (!doc) return parseError;
    // The key must be known to exist before the [] below, since looking up a missing key in a
    // const Json object is not allowed.
    if (!doc->is_object() || !doc->contains("materials"))
        return "expected an object with a \"materials\" array";
    const Json& list = (*doc)["materials"];
    if (!list.is_array()) return "\"materials\": " + *detail::expected("an array", list);
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Json& entry = list[i];
        const std::string where = describeEntry(i, entry);
        if (!entry.is_object()) return where + ": " + *detail::expected("an object", entry);
        const auto name = entry.find("name");
        if (name == entry.end() || !name->is_string() || name->get<std::string>().empty())
            return where + ": needs a \"name\" string";
        const std::string materialName = name->get<std::string>();
        // out catches a name used twice in this text, contains one already in the library. Loading
        // the same file a second time therefore fails at its first material.
        if (out.count(materialName) != 0 || contains(materialName))
            return where + ": a material of this name is already defined";
        auto material = std::make_shared<Material>(materialName);
        if (auto error = readMaterial(entry, *material)) return where + ": " + *error;
        out.emplace(materialName, std::move(material));
    }
    return std::nullopt;
}

std::shared_ptr<Material> MaterialLibrary::find(std::string_view name) const {
    const auto it = materials_.find(name);
    return it == materials_.end() ? nullptr : it->second;
}

bool MaterialLibrary::contains(std::string_view name) const {
    return materials_.find(name) != materials_.end();
}

// The new material takes up the name: a later file that defines it is refused as a duplicate, so
// load files before asking for their materials here.
std::shared_ptr<Material> MaterialLibrary::getOrCreate(std::string_view name) {
    if (auto found = find(name)) return found;
    auto material = std::make_shared<Material>(std::string(name));
    materials_.emplace(std::string(name), material);
    return material;
}

bool MaterialLibrary::add(std::shared_ptr<Material> material) {
    if (!material || material->name().empty() || contains(material->name())) return false;
    // Copied before the pointer is moved from. The key stays as it is now: a later setName on the
    // material does not move its entry, and find still goes by the old name.
    const std::string name = material->name();
    materials_.emplace(name, std::move(material));
    return true;
}

// The names come out sorted, as the map keeps its keys in order, whatever order they were added
// in.
std::vector<std::string> MaterialLibrary::names() const {
    std::vector<std::string> all;
    all.reserve(materials_.size());
    for (const auto& [name, material] : materials_) all.push_back(name);
    return all;
}

}  // namespace engine
