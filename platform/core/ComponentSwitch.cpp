/*
 * Sets the enabled state of the object's other components by comparing their registered type names
 * with two lists. The disable list is applied first, so a name in both ends enabled, and the
 * switch never changes itself.
 */
#include "platform/core/ComponentSwitch.h"

#include <algorithm>

#include "platform/core/Object.h"

namespace engine {

void ComponentSwitch::Switch() {
    auto listed = [](const std::vector<std::string>& names, std::string_view name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    // Enabling may add components; work on a snapshot.
    std::vector<Ref<Component>> components;
    for (const auto& c : object().components()) components.emplace_back(c.get());
    for (auto& ref : components) {
        Component* c = ref.get();
        if (c == nullptr || c == this) continue;
        if (listed(disable, c->typeName())) c->setEnabled(false);
        if (listed(enable, c->typeName())) c->setEnabled(true);
    }
}

}  // namespace engine
