/*
 * Keeps a description of each registered class and finds it by name or by C++ type; create uses
 * the name lookup and then the stored factory. The maps hold plain pointers to descriptions owned
 * by types_, which stay at their address as more are added.
 */
#include "platform/core/TypeRegistry.h"

#include <algorithm>

namespace engine {

const FieldInfo* TypeInfo::field(std::string_view fieldName) const {
    for (const auto& f : fields)
        if (f.name == fieldName) return &f;
    return nullptr;
}

const OperationInfo* TypeInfo::operation(std::string_view operationName) const {
    // Later entries win, so that a class may replace an operation of its base.
    for (auto it = operations.rbegin(); it != operations.rend(); ++it)
        if (it->name == operationName) return &*it;
    return nullptr;
}

TypeInfo& TypeRegistry::insert(std::string name, std::type_index type) {
    auto info = std::make_unique<TypeInfo>();
    // Copied, because the map key below takes the string itself.
    info->name = name;
    info->type = type;
    TypeInfo* raw = info.get();
    types_.push_back(std::move(info));
    // Registering a class twice keeps the newest description (re-registration in tests).
    byName_[std::move(name)] = raw;
    byType_[type] = raw;
    return *raw;
}

const TypeInfo* TypeRegistry::find(std::string_view name) const {
    const auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::find(std::type_index type) const {
    const auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second;
}

std::unique_ptr<Component> TypeRegistry::create(std::string_view name) const {
    const TypeInfo* info = find(name);
    // An abstract class, or one without a default constructor, is registered without a factory:
    // find knows it, but create gives nullptr.
    if (info == nullptr || !info->create) return nullptr;
    return info->create();
}

std::vector<std::string> TypeRegistry::names() const {
    std::vector<std::string> all;
    for (const auto& [name, info] : byName_) all.push_back(name);
    // Hash map order is unspecified; sorting makes the result repeatable.
    std::sort(all.begin(), all.end());
    return all;
}

}  // namespace engine
