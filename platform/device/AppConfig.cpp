/*
 * Keeps string settings by key, filled from flat JSON objects or by set(). loadFile reads the text
 * and hands it to loadText, which reports failures as a message starting with the label, here the
 * path. Loads add up: a later one replaces the keys it names and keeps the rest.
 */
#include "platform/device/AppConfig.h"

#include <utility>

#include "platform/core/FieldCodec.h"
#include "platform/core/JsonText.h"
#include "platform/core/SceneCatalog.h"

namespace engine {

std::optional<std::string> AppConfig::loadFile(const std::string& path) {
    const auto text = readTextFile(path);
    if (!text) return path + ": cannot open the configuration file";
    return loadText(*text, path);
}

std::optional<std::string> AppConfig::loadText(std::string_view text, const std::string& label) {
    std::string parseError;
    const auto doc = parseJson(text, parseError);
    if (!doc) return label + ": " + parseError;
    if (!doc->is_object()) return label + ": " + *detail::expected("an object of strings", *doc);
    // Every value is checked before the first is stored, so a document with one non-string value
    // changes nothing.
    for (const auto& [key, value] : doc->items()) {
        if (!value.is_string()) return label + ": \"" + textPreview(key) + "\": " + *detail::expected("a string", value);
    }
    for (const auto& [key, value] : doc->items()) values_.insert_or_assign(key, value.get<std::string>());
    return std::nullopt;
}

// The fallback covers only absent keys; a stored empty string is returned as it is.
std::string AppConfig::get(std::string_view key, std::string_view fallback) const {
    const auto it = values_.find(key);
    return it == values_.end() ? std::string(fallback) : it->second;
}

bool AppConfig::has(std::string_view key) const { return values_.find(key) != values_.end(); }

void AppConfig::set(std::string_view key, std::string value) {
    values_.insert_or_assign(std::string(key), std::move(value));
}

std::vector<std::string> AppConfig::keys() const {
    std::vector<std::string> all;
    for (const auto& [key, value] : values_) all.push_back(key);
    return all;
}

}  // namespace engine
