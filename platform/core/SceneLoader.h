#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/FieldCodec.h"
#include "platform/core/SceneCache.h"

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
///            "with": {"param": value, ...},
///            "set": {"Class": {fields}, "child/path:Class": {fields}},
///            "components": [...], "children": [...]}   (added to the instance)
///
/// Prefabs are files "<prefab folder>/<name>.json" holding one OBJECT.
///
/// Prefab parameters. A prefab's root may declare "params": {"name": default,
/// ...}; an instance gives values with "with" (a name the prefab does not
/// declare is refused). Inside the prefab file, before anything is built:
///   - a string that is wholly "$name" becomes that value, of any JSON type;
///     a string that only looks like one ("$a.b", "x${a}") is refused, so
///     that a slip does not pass as plain text;
///   - an object's "name" alone may hold "${name}" inside it, for a text or
///     a whole number ("Shuttle${number}", "${number}"): the obstacle prefabs
///     name the object that knocks back by the number their instance gives;
///   - an array item {"repeat": LIST, "as": "item", "object": TEMPLATE}
///     becomes one copy of TEMPLATE per item of LIST (a list, or "$name" of a
///     list parameter), each with "$item" bound to its item (at most 1000
///     copies). Shipped prefabs use it to splice a list a level gives into
///     one of their own: race_course's course events after its finish
///     switch, race_hud's extra menu buttons after its own.
/// What repeats by a count (runners, meters, spectators) is made by a
/// component from its fields instead (see "Objects made by components").
/// A reference to a parameter that is not in scope refuses the file. The
/// substitution is the prefab file's own: a nested prefab instance sees only
/// what its "with" passes on. Scene files are taken as written (no
/// parameters, no repeats), so that every scene entry stays one object.
///
/// A reference field holds an object path: "a/b/c" from the scene's roots, or
/// relative to the object that holds the component: ".", "./child", "../sibling".
/// Every step of a path must name exactly one child. A prefab instance in a
/// scene file is part of that scene, so its root paths name the scene's roots
/// (a runner prefab's "Course" is the scene's course). A prefab built on its
/// own (World::instantiate while the game runs) names its own root first and,
/// when no root of its own has the first step's name, the live scene's roots.
///
/// Objects made by components. Once an object is read (for a prefab
/// instance's root: under the instance's name, before its "set"), each of its
/// components may build more objects under it from its fields
/// (Component::makeChildren, e.g. a field of runners from one count, or one
/// meter per runner of that field). They are built as file entries are, in
/// the same order and under the same limits, and a fault in a field that the
/// instance's "with" gave is told as that "with" entry's.
///
/// After every reference is resolved each component is shown the scene's
/// roots (Component::bindScene, e.g. an object placed along a course takes
/// its pose there), then may complete its object's data from its own fields
/// (Component::prepare, e.g. a course built from a list of sections); then
/// every component is validated.
///
/// Anything wrong refuses the whole file with one message naming the file,
/// the object and the field; nothing of a refused file ever runs. Messages
/// quote values, names and paths by a short preview.
///
/// A world's loads go through its SceneCache: every file is read on every
/// load, but parsed again only when its bytes changed, and a prefab instance
/// whose "with" values (type included) were expanded before reuses that
/// expansion; the objects built are the same either way.
///
/// A prefab root may also declare "ranges": {"param": [lowest, highest]}: a
/// value an instance gives that parameter must be a number in that range (a
/// whole number when both ends are), or the instance is refused naming the
/// scene file, the instance and the parameter.
///
/// A fault in a field that the prefab file writes wholly "$name", where the
/// instance gives "name" in its "with", is the scene file's: its message
/// names the scene file, the instance and the parameter. Any other fault
/// inside a prefab names the scene's entry first, then the prefab file's.
///
/// Limits: objects nest at most kMaxObjectDepth generations deep (children of
/// children, prefab instances included; the game's scenes use fewer than 10),
/// and a file's JSON at most kMaxJsonDepth levels and kMaxJsonBytes bytes
/// (see JsonText.h). A whole load, through every prefab and repeat, makes at
/// most kMaxSceneObjects objects and builds at most kMaxSceneBytes of prefab
/// bodies (PrefabTemplate.h; the shipped levels make about 500 objects from
/// about 150 KiB). Deeper or larger input is refused with a
/// message naming the entry where the limit was passed.
inline constexpr int kMaxObjectDepth = 100;
inline constexpr std::size_t kMaxSceneObjects = 50000;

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
    /// Builds one prefab from JSON text; `label` names it in messages.
    [[nodiscard]] std::optional<std::string> loadPrefabText(const std::string& text, const std::string& label,
                                                            LoadedScene& out);
    /// The live scene's roots, which root paths of a prefab built on its own may name.
    void setOuterRoots(const std::vector<Object*>* roots) noexcept { outerRoots_ = roots; }

    /// For a prefab opened by itself (the authoring tool), outside any scene:
    /// a reference that names no object of the file, from the roots or
    /// climbing above the prefab's root, is left unset, since the scene that
    /// places the prefab resolves it, and the
    /// components are not validated, since an instance may complete them
    /// through "set". Off by default.
    void setPrefabAlone(bool alone) noexcept { prefabAlone_ = alone; }
    /// What scene and prefab files are read and expanded through (the
    /// world's, kept between loads); a loader without one keeps its own.
    void setCache(SceneCache* cache) noexcept { cache_ = cache; }

private:
    /// The last field that refused its value, to say which entry gave it.
    struct FieldFault {
        const Object* object = nullptr;
        std::string type;
        std::string field;
        std::string message;
    };
    struct Pending {
        Object* holder;
        std::string path;
        std::string field;
        LoadContext::Assign assign;
    };
    class Context;
    class Making;

    std::optional<std::string> build(const Json& doc, LoadedScene& out, bool prefab);
    std::optional<std::string> buildPrefab(SceneCache::Prefab& prefab, LoadedScene& out);
    std::optional<std::string> buildObject(const Json& entry, Object* parent, LoadedScene& out,
                                           int prefabDepth, bool instanceRoot = false);
    /// Runs the makeChildren of the object's components.
    std::optional<std::string> makeChildren(Object& object, LoadedScene& out, int prefabDepth);
    std::optional<std::string> applyPrefab(const Json& entry, Object* parent, LoadedScene& out,
                                           int prefabDepth, Object*& created);
    /// A prefab instance built in this load, and how messages name it.
    struct Instance {
        const Object* root = nullptr;
        const SceneCache::Prefab* prefab = nullptr;
        const Json* entry = nullptr;  ///< its entry in the file that places it
        std::string where;
    };
    /// The message for a fault inside an instance's objects, in terms of the
    /// scene's entry (see the rules above).
    std::string instanceFault(const Instance& instance, const std::string& prefabFile, const std::string& message);
    /// The fault told as the instance's "with" entry that gave the field's
    /// value, or nothing when the value came from elsewhere.
    [[nodiscard]] std::optional<std::string> withFault(const Instance& instance, const Object& object,
                                                       std::string_view type, const std::string& field,
                                                       const std::string& message) const;
    std::optional<std::string> readTransform(const Json& entry, Object& object);
    std::optional<std::string> addComponent(const Json& entry, Object& object);
    std::optional<std::string> setFields(const Json& fields, Component& component, Object& object,
                                         bool allowType);
    std::optional<std::string> applyOverrides(const Json& set, Object& instance);
    std::optional<std::string> resolveReferences(LoadedScene& out);
    /// Runs one load-time call on every component; the first error refuses the file.
    std::optional<std::string> eachComponent(LoadedScene& out,
                                             const std::function<std::optional<FieldError>(Component&)>& pass);
    Object* resolvePath(const std::string& path, Object& holder, const LoadedScene& scene,
                        std::string& error) const;
    SceneCache::Prefab* prefabJson(const std::string& name, std::string& error);
    SceneCache& cache() noexcept { return cache_ != nullptr ? *cache_ : ownCache_; }
    std::string where(const Object& object) const;

    World& world_;
    std::string prefabFolder_;
    std::string label_;
    /// The prefabs of this load by name: each file is read once a load.
    std::map<std::string, std::shared_ptr<SceneCache::Prefab>> prefabCache_;
    SceneCache* cache_ = nullptr;
    SceneCache ownCache_;
    bool prefabAlone_ = false;
    std::vector<Pending> pending_;
    std::optional<FieldFault> fault_;
    std::vector<Instance> instances_;  ///< this load's instances, for messages of later checks
    std::size_t builtBytes_ = 0;  ///< what this load's prefab bodies measure
    const std::vector<Object*>* outerRoots_ = nullptr;
};

}  // namespace engine
