/*
 * Keeps settings in a map for the life of the object, each value tagged as int or string by its
 * variant. Setters replace value and type together, and getters fall back to the caller's default
 * on a missing key or a type mismatch.
 */
#include "platform/settings/MemorySettingsStore.h"

namespace engine {

int MemorySettingsStore::getInt(std::string_view key, int defaultValue) const {
    const auto found = values_.find(key);
    if (found == values_.end()) return defaultValue;
    // get_if gives null when the key holds a string, so the mismatch becomes the default instead
    // of an exception.
    const int* value = std::get_if<int>(&found->second);
    return value != nullptr ? *value : defaultValue;
}

void MemorySettingsStore::setInt(std::string_view key, int value) {
    // After setString, this also switches the key to int, and getString then returns its default.
    values_.insert_or_assign(std::string(key), Value(value));
}

std::string MemorySettingsStore::getString(std::string_view key,
                                           std::string_view defaultValue) const {
    const auto found = values_.find(key);
    if (found == values_.end()) return std::string(defaultValue);
    const std::string* value = std::get_if<std::string>(&found->second);
    return value != nullptr ? *value : std::string(defaultValue);
}

void MemorySettingsStore::setString(std::string_view key, std::string_view value) {
    values_.insert_or_assign(std::string(key), Value(std::string(value)));
}

bool MemorySettingsStore::hasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

void MemorySettingsStore::deleteKey(std::string_view key) {
    const auto found = values_.find(key);
    if (found != values_.end()) values_.erase(found);
}

}  // namespace engine
