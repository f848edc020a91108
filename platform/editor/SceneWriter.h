#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/core/FieldCodec.h"
#include "platform/core/PrefabTemplate.h"
#include "platform/core/Ref.h"

namespace engine {

class Component;
class Object;
class TypeRegistry;

/// Writes an edited world back into the scene or prefab document it was
/// loaded from, changing only what the edit changed. Untouched entries of
/// the document are kept as they are; a prefab instance stays an instance
/// and its changed fields become "set" overrides; objects made by the edit
/// are written out whole.
///
/// A prefab file is a template: what a parameter or a repeat of the file
/// makes (the objects of a repeat, a field written "$width") is kept as the
/// file writes it, and an edit that would have to change it is refused with
/// the entry of the file to edit instead.
///
/// What counts as changed: every field of a behaviour that takes part in
/// editing (one with a preview drawing), and everything of an object that an
/// edit command named. Other behaviours also get their creation and
/// before-first-frame calls while editing; what those calls change is left
/// out, as is every object or component that the scene's own calls made.
class SceneWriter {
public:
    explicit SceneWriter(const TypeRegistry& registry);

    /// Before any engine call: which live object each entry of the document
    /// became, and the state it was loaded with. `roots` are the live objects
    /// of the document's top-level entries, in order (one for a prefab).
    [[nodiscard]] std::optional<std::string> remember(const Json& document, bool prefab,
                                                      const std::vector<Object*>& roots);
    /// After the scene's own creation and before-first-frame calls: what
    /// exists now and was not in the document belongs to the scene's calls,
    /// and what those calls changed is the baseline of the edit (see
    /// ComponentState::values).
    void settle(const std::vector<Object*>& roots);
    /// An edit command named this object: all of it is written.
    void touch(const Object& object);
    /// Objects the edit made get names apart from their siblings ("Node",
    /// "Node (1)", ...), since references are saved as paths of names, and
    /// from every name a sibling held earlier in the session.
    void nameNewObjectsApart(const std::vector<Object*>& roots) const;
    /// The name the file will hold for an object: the scene's own calls may
    /// rename an object (an AI runner takes a drawn name), and such renames
    /// are not saved; only one that the edit made is.
    [[nodiscard]] std::string savedName(const Object& object) const;
    /// The object's path in the names the file will hold (for messages and references).
    [[nodiscard]] std::string savedPath(const Object& object) const;
    /// How the writer reads the prefab files a scene places (by prefab
    /// name), to write a change of a field that a prefab takes from one of
    /// its parameters into the instance's "with" rather than as an override.
    void setPrefabSource(std::function<std::optional<Json>(const std::string&)> source) {
        prefabSource_ = std::move(source);
    }
    /// True for an object that was not in the document nor made by the scene.
    [[nodiscard]] bool isNew(const Object& object) const;

    /// The document with the edit written in.
    [[nodiscard]] std::optional<std::string> write(const std::vector<Object*>& roots, Json& out) const;

private:
    static constexpr std::size_t kNoEntry = static_cast<std::size_t>(-1);
    struct ComponentState {
        Ref<Component> component;
        Json desc;                // its entry in the document (empty inside an instance)
        // Field values in the order of its type's fields, and its enabled
        // flag, as the edit found them: for a behaviour with a preview
        // drawing, as loaded (what its previews derive is saved); for any
        // other, after the scene's own creation calls (what they change at
        // run time is not the designer's).
        std::vector<Json> values;
        bool enabled = true;
        std::size_t entry = kNoEntry;  // its item in the file's "components" list
        int madeBy = -1;               // the template entry that made it (a parameter or a repeat), or -1
    };
    struct ObjectState {
        Ref<Object> object;
        Json desc;              // its entry in the document (empty inside an instance)
        bool instance = false;  // the root of a prefab instance
        const Object* instanceRoot = nullptr;  // set inside an instance
        std::string pathInInstance;            // from the instance root, "" for the root
        std::string authoredName;  // as the file names it
        // The object as the edit found it, after the scene's own creation
        // calls (an AI runner takes a drawn name, a runner is put on its course).
        std::string name;
        std::string tag;
        bool active = true;
        glm::vec3 position{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec3 scale{1.0f};
        std::vector<ComponentState> components;
        std::size_t entry = kNoEntry;  // its item in its parent's "children" list
        int madeBy = -1;               // the template entry that made it and all below it, or -1
        std::string path;              // as loaded, for messages
        /// Takes the object's name, tag, active flag and transform as it is now.
        void lookAt(const Object& o);
    };
    /// An item of a prefab file that a parameter or a repeat expands.
    struct TemplateEntry {
        std::string what;  // e.g. the repeat over "$menuButtons" in the children of "Canvas/MenuPanel"
        TemplateUse use;
    };
    /// An item of a "components" or "children" list as written back: its
    /// item in the file (kNoEntry for one the edit made), and whether the
    /// file's item stands for it.
    struct ListItem {
        std::size_t entry = kNoEntry;
        bool fromTemplate = false;
        Json written;
    };
    struct Writing;

    void nameApart(const std::vector<Object*>& siblings, const std::string& parentPath) const;
    std::optional<std::string> rememberObject(const Json* desc, Object& live, const Object* instanceRoot,
                                              const std::string& pathInInstance, int madeBy = -1,
                                              std::size_t entry = kNoEntry);
    /// How many live items each item of a file's list makes, and which
    /// template entry (or -1) made them.
    std::optional<std::string> listShape(const Json* list, const std::string& what, const Object& owner,
                                         std::vector<std::pair<std::size_t, int>>& shape);
    [[nodiscard]] bool isTemplateItem(const Json& item) const;
    [[nodiscard]] std::optional<std::string> checkTemplateMade() const;
    [[nodiscard]] bool componentChanged(const Component& c, const ComponentState& cs, bool all) const;
    [[nodiscard]] std::optional<std::string> keepTemplated(const Json& desc, const char* key, const std::string& what) const;
    [[nodiscard]] std::optional<std::string> mergeList(const Json* raw, const std::vector<ListItem>& items,
                                                       const std::string& what, Json& out) const;
    [[nodiscard]] std::optional<std::string> asWritten(Json& value) const;
    [[nodiscard]] const ObjectState* state(const Object& object) const;
    [[nodiscard]] bool touched(const Object& object) const;
    [[nodiscard]] bool fromScene(const Object& object) const;
    [[nodiscard]] bool fromScene(const Component& component) const;

    std::optional<std::string> writeObject(Writing& w, Object& object, std::optional<Json>& out) const;
    std::optional<std::string> writeInstance(Writing& w, Object& root, const ObjectState& st,
                                             Json& out) const;
    std::optional<std::string> writeComponents(Writing& w, Object& object, const ObjectState* st,
                                               Json& desc) const;
    [[nodiscard]] std::optional<std::string> writeTransform(const Object& object, const ObjectState* st,
                                                            Json& desc) const;
    /// The parameter of the instance's prefab that alone gives this field
    /// (the prefab file writes it "$name"), or nothing.
    [[nodiscard]] std::optional<std::string> parameterGiving(const Json& instance, const std::string& pathInInstance,
                                                             const std::string& type, const std::string& field) const;
    [[nodiscard]] const Object* findBySavedNames(const Object& root, const std::string& path) const;
    [[nodiscard]] std::optional<std::string> fieldValue(Writing& w, const Component& component, std::size_t field,
                                                        const Object& holder, Json& out) const;

    const TypeRegistry& registry_;
    std::function<std::optional<Json>(const std::string&)> prefabSource_;
    bool prefab_ = false;
    Json document_;  // as it was read
    PrefabParams params_;  // a prefab's parameters at their defaults
    std::vector<TemplateEntry> templates_;
    std::vector<ObjectState> states_;
    std::map<const Object*, std::size_t> byObject_;
    std::vector<Ref<Object>> touched_;
    std::set<const Liveness*> sceneObjects_;     // made by the scene's own calls
    std::set<const Liveness*> sceneComponents_;  // likewise
    // Per parent (saved path, "" for the roots): each name given out so far and its holder.
    mutable std::map<std::string, std::map<std::string, Ref<Object>>> namesGiven_;
};

}  // namespace engine
