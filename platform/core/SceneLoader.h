#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/FieldCodec.h"

namespace engine {

class World;
class TypeRegistry;

/// The objects of a scene or prefab file, built but not yet part of the world:
/// no engine call has reached them.
struct LoadedScene {
    std::string name;
    std::vector<std::unique_ptr<Object>> objects;  ///< every object, parents first
    std::vector<Object*> roots;
};

/// Builds scene files into objects. A scene file is JSON:
///
///   {"name": "Level1", "objects": [OBJECT, ...]}
///   OBJECT: {"name": "...", "tag": "...", "active": true,
///            "position": [x, y, z], "rotation": [x, y, z] (Euler degrees),
///            "scale": [x, y, z],
///            "components": [{"type": "Class", "enabled": true, "field": value, ...}],
///            "children": [OBJECT, ...]}
///     or a prefab instance: {"prefab": "runner", "name": ..., (transform keys),
///            "set": {"Class": {fields}, "child/path:Class": {fields}},
///            "components": [...], "children": [...]}   (added to the instance)
///
/// Prefabs are files "<prefab folder>/<name>.json" holding one OBJECT.
/// A reference field holds an object path: "a/b/c" from the scene's roots, or
/// relative to the object that holds the component: ".", "./child", "../sibling".
/// Every step of a path must name exactly one child.
///
/// Anything wrong refuses the whole file with one message naming the file,
/// the object and the field; nothing of a refused file ever runs. Messages
/// quote values, names and paths by a short preview.
///
/// Limits: objects nest at most kMaxObjectDepth generations deep (children of
/// children, prefab instances included; the game's scenes use fewer than 10),
/// and a file's JSON at most kMaxJsonDepth levels and kMaxJsonBytes bytes
/// (see JsonText.h). Deeper or larger input is refused with a message.
inline constexpr int kMaxObjectDepth = 100;

class SceneLoader {
public:
    SceneLoader(World& world, std::string prefabFolder);

    /// Builds a scene file.
    [[nodiscard]] std::optional<std::string> loadFile(const std::string& path, LoadedScene& out);
    /// Builds a scene from JSON text; `label` names it in messages.
    [[nodiscard]] std::optional<std::string> loadText(const std::string& text,
                                                      const std::string& label, LoadedScene& out);
    /// Builds one prefab instance (a single root).
    [[nodiscard]] std::optional<std::string> loadPrefab(const std::string& path, LoadedScene& out);

private:
    struct Pending {
        Object* holder;
        std::string path;
        std::string field;
        LoadContext::Assign assign;
    };
    class Context;

    std::optional<std::string> build(const Json& doc, LoadedScene& out, bool prefab);
    std::optional<std::string> buildObject(const Json& entry, Object* parent, LoadedScene& out,
                                           int prefabDepth);
    std::optional<std::string> applyPrefab(const Json& entry, Object* parent, LoadedScene& out,
                                           int prefabDepth, Object*& created);
    std::optional<std::string> readTransform(const Json& entry, Object& object);
    std::optional<std::string> addComponent(const Json& entry, Object& object);
    std::optional<std::string> setFields(const Json& fields, Component& component, Object& object,
                                         bool allowType);
    std::optional<std::string> applyOverrides(const Json& set, Object& instance);
    std::optional<std::string> resolveReferences(LoadedScene& out);
    std::optional<std::string> validateComponents(LoadedScene& out);
    Object* resolvePath(const std::string& path, Object& holder, const LoadedScene& scene,
                        std::string& error) const;
    const Json* prefabJson(const std::string& name, std::string& error);
    std::string where(const Object& object) const;

    World& world_;
    std::string prefabFolder_;
    std::string label_;
    std::map<std::string, Json> prefabCache_;
    std::vector<Pending> pending_;
};

}  // namespace engine
