/*
 * Removes records from a list by value and converts a record to and from JSON, where reading
 * returns the first problem as text, or nullopt on success.
 */
#include "paths/NodeListClass.h"

#include <algorithm>

namespace paths {

// Erases the first match only, so later duplicates stay and the remaining records keep their
// order.
bool removeFirstEqual(std::vector<NodeListClass>& records, const NodeListClass& record) {
    const auto it = std::find(records.begin(), records.end(), record);
    if (it == records.end()) return false;
    records.erase(it);
    return true;
}

}  // namespace paths

namespace engine {

std::optional<std::string> FieldCodec<paths::NodeListClass>::read(paths::NodeListClass& out,
                                                                  const Json& j, LoadContext& ctx) {
    if (!j.is_object()) return detail::expected("an object {\"Node\": ..., \"Speed\": ...}", j);
    // A key left out leaves its field in `out` unchanged, and an error can return after the other
    // field was already set.
    for (const auto& [key, value] : j.items()) {
        if (key == "Node") {
            if (auto error = FieldCodec<Ref<Object>>::read(out.Node, value, ctx)) return "Node: " + *error;
        } else if (key == "Speed") {
            if (auto error = FieldCodec<float>::read(out.Speed, value, ctx)) return "Speed: " + *error;
        } else {
            return "unknown key \"" + key + "\" (a record has \"Node\" and \"Speed\")";
        }
    }
    return std::nullopt;
}

Json FieldCodec<paths::NodeListClass>::write(const paths::NodeListClass& v) {
    return Json{{"Node", FieldCodec<Ref<Object>>::write(v.Node)}, {"Speed", v.Speed}};
}

}  // namespace engine
