/*
 * Turns scene or prefab JSON into objects with components, in two stages. First the document is
 * walked depth first: an entry creates its object and reads its transform, components and
 * children, a prefab entry recurses into its expanded body, and references met on the way are only
 * queued. Once the objects exist, the queue is resolved and the components are bound, prepared and
 * validated. Errors travel up as an optional string, empty meaning success, and build drops what
 * was made when one reaches it. label_ names the file that messages currently speak about, while
 * fault_ and instances_ let an error be retold against the "with" value behind it.
 */
#include "platform/core/SceneLoader.h"

#include <algorithm>
#include <set>
#include <utility>

#include "platform/core/ChildMaking.h"
#include "platform/core/JsonText.h"
#include "platform/core/PrefabTemplate.h"
#include "platform/core/SceneCatalog.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"

namespace engine {

namespace {

// Prefabs may hold prefabs; this deep means a prefab includes itself.
constexpr int kMaxPrefabDepth = 16;
// Object paths longer than this are quoted by their end, which names the object.
constexpr std::size_t kPathPreviewBytes = 120;

// "set", "with" and "params" are listed although many entries may not hold them: buildObject lets
// them past the unknown-key check and then refuses them with a message saying where they belong.
const std::set<std::string, std::less<>> kObjectKeys = {
    "name", "tag", "active", "position", "rotation", "scale", "components", "children", "prefab", "set", "with",
    "params"};

/// Generations of objects above `parent`, itself included, counted no
/// further than the limit.
int generationsFrom(const Object* parent) {
    // A null parent gives 0. The loop stops once the count has passed the limit, so the result is
    // at most kMaxObjectDepth + 1, which is enough for the >= test in buildObject.
    int generations = 0;
    for (const Object* o = parent; o != nullptr && generations <= kMaxObjectDepth; o = o->parent())
        ++generations;
    return generations;
}

}  // namespace

/// Collects reference fields while one field is being read.
class SceneLoader::Context final : public LoadContext {
public:
    Context(SceneLoader& loader, Object& holder, std::string_view field)
        : loader_(loader), holder_(holder), field_(field) {}
    // Queues the path instead of looking it up, because the target may stand later in the
    // document. The field name is copied into a string since the view behind field_ ends with the
    // reading of the field.
    void resolveLater(std::string path, Assign assign) override {
        loader_.pending_.push_back({&holder_, std::move(path), std::string(field_), std::move(assign)});
    }

private:
    SceneLoader& loader_;
    Object& holder_;
    std::string_view field_;  ///< the key of the field being read, alive while it is read
};

/// What a component's makeChildren reaches of this load.
class SceneLoader::Making final : public ChildMaking {
public:
    Making(SceneLoader& loader, Object& object, LoadedScene& out, int prefabDepth)
        : loader_(loader), object_(object), out_(out), prefabDepth_(prefabDepth) {}
    // Searches only what this load has built up to now, with relative paths starting at the
    // component's object. A missing or ambiguous path gives null, and its message is dropped.
    Object* built(const std::string& path) override {
        std::string unused;
        return loader_.resolvePath(path, object_, out_, unused);
    }
    // After the first refused entry, later calls build nothing and return false, so `error` keeps
    // the first cause. Passing prefabDepth_ on makes prefabs added here count towards the nesting
    // limit.
    bool add(const Json& entry) override {
        if (!error) error = loader_.buildObject(entry, &object_, out_, prefabDepth_);
        return !error;
    }
    bool alone() const override { return loader_.prefabAlone_; }

    std::optional<std::string> error;  ///< the first entry the load refused

private:
    SceneLoader& loader_;
    Object& object_;
    LoadedScene& out_;
    int prefabDepth_;
};

SceneLoader::SceneLoader(World& world, std::string prefabFolder)
    : world_(world), prefabFolder_(std::move(prefabFolder)) {}

std::optional<std::string> SceneLoader::loadFile(const std::string& path, LoadedScene& out) {
    label_ = path;
    std::string parseError;
    const auto doc = cache().document(path, parseError);
    // An empty parseError with no document is taken as an unreadable file; otherwise the text says
    // what the parser refused.
    if (!doc) return path + (parseError.empty() ? ": cannot read the file" : ": " + parseError);
    return build(*doc, out, false);
}

std::optional<std::string> SceneLoader::loadText(const std::string& text, const std::string& label,
                                                 LoadedScene& out) {
    label_ = label;
    std::string parseError;
    // Text is parsed on every call and the document is not kept in the cache; prefabs named inside
    // it still go through the cache by way of prefabJson.
    const auto doc = parseJson(text, parseError);
    if (!doc) return label_ + ": " + parseError;
    return build(*doc, out, false);
}

std::optional<std::string> SceneLoader::loadPrefab(const std::string& path, LoadedScene& out) {
    label_ = path;
    std::string parseError;
    const auto prefab = cache().prefab(path, parseError);
    if (!prefab) return path + (parseError.empty() ? ": cannot read the file" : ": " + parseError);
    return buildPrefab(*prefab, out);
}

std::optional<std::string> SceneLoader::loadPrefabText(const std::string& text, const std::string& label,
                                                       LoadedScene& out) {
    label_ = label;
    std::string parseError;
    auto doc = parseJson(text, parseError);
    if (!doc) return label_ + ": " + parseError;
    // A Prefab that lives only for this call, so that text gets the same parameter defaults and
    // repeats as a prefab file without entering the cache.
    SceneCache::Prefab prefab(std::make_shared<const Json>(std::move(*doc)));
    return buildPrefab(prefab, out);
}

std::optional<std::string> SceneLoader::buildPrefab(SceneCache::Prefab& prefab, LoadedScene& out) {
    std::shared_ptr<const Json> body;
    std::size_t bytes = 0;
    // No "with" is given, so the parameters take their defaults. The body alone may use the whole
    // byte allowance of a scene.
    if (auto error = prefab.instance(nullptr, body, kMaxSceneBytes, bytes)) return label_ + ": " + *error;
    return build(*body, out, true);
}

// Uses label_ as it stands at the time of the call: the same object is reported against the prefab
// file while its body is being built, and against the placing file afterwards.
std::string SceneLoader::where(const Object& object) const {
    return label_ + ": object \"" + textEndPreview(object.path(), kPathPreviewBytes) + "\"";
}

// With `prefab` set, `doc` is a single object entry; otherwise it is a scene with an optional
// "name" and an "objects" array. The per-load state is reset first, so that bytes, faults and
// instances of an earlier load cannot affect this one.
std::optional<std::string> SceneLoader::build(const Json& doc, LoadedScene& out, bool prefab) {
    builtBytes_ = 0;
    fault_.reset();
    instances_.clear();
    auto fail = [&](std::optional<std::string> error) {
        // Nothing of a refused file may survive: drop every object built so far.
        out.roots.clear();
        // The roots and the pending holders are bare pointers to objects owned by this list, so
        // all three must be emptied together.
        out.objects.clear();
        pending_.clear();
        return error;
    };
    if (prefab) {
        if (auto error = buildObject(doc, nullptr, out, 0)) return fail(error);
    } else {
        if (!doc.is_object()) return fail(label_ + ": expected a JSON object");
        for (const auto& [key, value] : doc.items()) {
            if (key != "name" && key != "objects")
                return fail(label_ + ": unknown key " + quotedPreview(key));
        }
        if (doc.contains("name")) {
            if (!doc["name"].is_string()) return fail(label_ + ": \"name\" must be a string");
            out.name = doc["name"].get<std::string>();
        }
        if (!doc.contains("objects") || !doc["objects"].is_array())
            return fail(label_ + ": expected an \"objects\" array");
        for (const Json& entry : doc["objects"])
            if (auto error = buildObject(entry, nullptr, out, 0)) return fail(error);
    }
    // References can be resolved only now that the walk is over, and must be before the passes
    // below, which would otherwise meet fields still waiting for their targets.
    if (auto error = resolveReferences(out)) return fail(error);
    // A prefab opened by itself lacks the scene that completes it: its
    // components are neither prepared nor checked.
    if (!prefabAlone_) {
        // A prefab built on its own sees the live scene's roots after its own.
        std::vector<Object*> roots = out.roots;
        // The live roots go into a local copy, so out.roots still lists only what this load built.
        if (prefab && outerRoots_ != nullptr) roots.insert(roots.end(), outerRoots_->begin(), outerRoots_->end());
        // Each pass covers all components before the next one starts, so when prepare runs on one
        // component the others are already bound, and validate sees them all prepared.
        if (auto error = eachComponent(out, [&](Component& c) { return c.bindScene(roots); })) return fail(error);
        if (auto error = eachComponent(out, [](Component& c) { return c.prepare(); })) return fail(error);
        if (auto error = eachComponent(out, [](Component& c) { return c.validate(); })) return fail(error);
    }
    return std::nullopt;
}

// Builds one entry and its subtree. Shape, depth and count are checked before anything is created.
// For a prefab entry, applyPrefab supplies the object and the entry's own keys are then laid over
// it. `instanceRoot` marks the body of a prefab, whose root must leave its makers to applyPrefab.
std::optional<std::string> SceneLoader::buildObject(const Json& entry, Object* parent,
                                                    LoadedScene& out, int prefabDepth, bool instanceRoot) {
    // Paths are built only for messages: building one per object would cost
    // the square of the depth.
    const auto parentWhere = [&] { return parent ? where(*parent) : label_; };
    if (!entry.is_object()) return parentWhere() + ": an object must be a JSON object";
    for (const auto& [key, value] : entry.items())
        if (!kObjectKeys.contains(key)) return parentWhere() + ": unknown object key " + quotedPreview(key);
    // The count is of the new object's ancestors: a root has 0 and an object under a root has 1,
    // so a tree can reach exactly kMaxObjectDepth generations.
    if (generationsFrom(parent) >= kMaxObjectDepth)
        return parentWhere() + ": objects nest deeper than " + std::to_string(kMaxObjectDepth) +
               " generations";
    // The whole load shares one object list, so this bounds the total however the objects come
    // about, including those a component adds through Making.
    if (out.objects.size() >= kMaxSceneObjects)
        return parentWhere() + ": the scene makes more than " + std::to_string(kMaxSceneObjects) +
               " objects (through all its prefabs and repeats)";

    Object* object = nullptr;
    // An expanded prefab body comes through here as well, so it must no longer carry its "params"
    // when it arrives.
    if (entry.contains("params"))
        return parentWhere() + ": \"params\" belongs at the root of a prefab file";
    if (entry.contains("prefab")) {
        if (auto error = applyPrefab(entry, parent, out, prefabDepth, object)) return error;
    } else {
        if (entry.contains("set")) return parentWhere() + ": \"set\" belongs to prefab instances";
        if (entry.contains("with")) return parentWhere() + ": \"with\" belongs to prefab instances";
        if (!entry.contains("name") || !entry["name"].is_string())
            return parentWhere() + ": every object needs a \"name\" string";
        auto owned = std::make_unique<Object>(world_, entry["name"].get<std::string>());
        object = owned.get();
        // The list takes ownership before the object is linked to its parent; from here on the
        // parent and the roots hold plain pointers.
        out.objects.push_back(std::move(owned));
        if (parent != nullptr) {
            parent->attachChild(object);
        } else {
            out.roots.push_back(object);
        }
    }
    // An instance already has the transform its prefab gave it; only the keys present in this
    // entry replace it.
    if (auto error = readTransform(entry, *object)) return error;
    if (entry.contains("components")) {
        if (!entry["components"].is_array()) return where(*object) + ": \"components\" must be an array";
        // On an instance these components are added to those the prefab made. Changing an existing
        // one is the work of "set".
        for (const Json& c : entry["components"])
            if (auto error = addComponent(c, *object)) return error;
    }
    if (entry.contains("children")) {
        if (!entry["children"].is_array()) return where(*object) + ": \"children\" must be an array";
        for (const Json& c : entry["children"])
            if (auto error = buildObject(c, object, out, prefabDepth)) return error;
    }
    // An instance's root makes its children once it has the instance's name (applyPrefab).
    if (entry.contains("prefab") || instanceRoot) return std::nullopt;
    // Makers run after the components and children from the file exist, so that a maker can look
    // up what is already there before adding to it.
    return makeChildren(*object, out, prefabDepth);
}

std::optional<std::string> SceneLoader::makeChildren(Object& object, LoadedScene& out, int prefabDepth) {
    // By index: what the makers add are children, never components of this object.
    for (std::size_t i = 0; i < object.components().size(); ++i) {
        Component& component = *object.components()[i];
        Making making(*this, object, out, prefabDepth);
        const auto fault = component.makeChildren(making);
        // A refused entry has a complete message of its own, so it goes before whatever fault the
        // component itself returned.
        if (making.error) return making.error;
        if (!fault) continue;
        // The parts are kept beside the finished text because applyPrefab and instanceFault need
        // the object, type and field to find the "with" value that caused the fault.
        fault_ = FieldFault{&object, std::string(component.typeName()), fault->field, fault->message};
        return where(object) + ", component " + quotedPreview(component.typeName()) + ", field " +
               quotedPreview(fault->field) + ": " + fault->message;
    }
    return std::nullopt;
}

// Builds one prefab instance and hands back its root in `created`. The steps are: expand the
// prefab, build the body under the prefab file's label, record the instance, rename the root, run
// the root's makers and apply "set". The caller reads the rest of the entry afterwards, so its
// transform, components and children come on top of all this.
std::optional<std::string> SceneLoader::applyPrefab(const Json& entry, Object* parent,
                                                    LoadedScene& out, int prefabDepth,
                                                    Object*& created) {
    const auto parentWhere = [&] { return parent ? where(*parent) : label_; };
    if (!entry["prefab"].is_string()) return parentWhere() + ": \"prefab\" must be a prefab name";
    const std::string name = entry["prefab"].get<std::string>();
    // An entry of the scene has depth 0 and its body is built at depth 1. A chain of sixteen
    // nested prefabs, depths 0 to 15, is therefore accepted and the seventeenth refused.
    if (prefabDepth >= kMaxPrefabDepth)
        return parentWhere() + ": prefab " + quotedPreview(name) + " includes itself";
    std::string error;
    SceneCache::Prefab* prefab = prefabJson(name, error);
    if (prefab == nullptr) return parentWhere() + ": " + error;

    // The instance as the scene names it, for messages.
    std::string instance = entry.contains("name") && entry["name"].is_string() ? entry["name"].get<std::string>()
                           : prefab->json().is_object() && prefab->json().contains("name") &&
                                   prefab->json()["name"].is_string()
                               ? prefab->json()["name"].get<std::string>()
                               : name;
    if (parent != nullptr) instance = parent->path() + "/" + instance;
    const std::string instanceWhere =
        label_ + ": object \"" + textEndPreview(instance, kPathPreviewBytes) + "\" (prefab " + quotedPreview(name) + ")";

    const std::string prefabFile = joinPath(prefabFolder_, name + ".json");
    // An object is added to the list before its children, so the body's root will land at this
    // index. That holds too when the root is itself an instance of another prefab.
    const std::size_t firstNew = out.objects.size();
    std::shared_ptr<const Json> body;
    std::size_t bytes = 0;
    const auto with = entry.find("with");
    // Only the remaining allowance is passed on: with 10 MiB built of the 16, this expansion may
    // take 6. The subtraction cannot wrap, because the check below ends the load as soon as the
    // total passes the limit.
    if (auto error = prefab->instance(with == entry.end() ? nullptr : &*with, body, kMaxSceneBytes - builtBytes_, bytes)) {
        // What the instance gives is the scene's; anything else is the prefab file's.
        if (error->starts_with("\"with\"")) return instanceWhere + ", " + *error;
        if (*error == sceneBytesPassed()) return instanceWhere + ": " + *error;
        return instanceWhere + ": " + prefabFile + ": " + *error;
    }
    builtBytes_ += bytes;
    // Needed besides the limit given to instance(), which hands out a plain document or a kept
    // expansion without looking at maxBytes. A kept body of 5 MiB with 4 MiB left is caught here.
    if (builtBytes_ > kMaxSceneBytes) return instanceWhere + ": " + sceneBytesPassed();
    // The prefab's own objects report errors against the prefab file.
    const std::string sceneLabel = label_;
    // Nothing may return between this swap and the restoring below, or later messages would name
    // the wrong file.
    label_ = prefabFile;
    auto built = buildObject(*body, parent, out, prefabDepth + 1, true);
    label_ = sceneLabel;
    Instance made{out.objects.size() > firstNew ? out.objects[firstNew].get() : nullptr, prefab, &entry,
                  instanceWhere};
    // fault_ may still describe the failure at this point. The root is null when the body was
    // refused before its first object was made.
    if (built) return instanceFault(made, prefabFile, *built);
    created = out.objects[firstNew].get();
    // A root named from a parameter ("Shuttle${number}") is named by what it became.
    if (!entry.contains("name"))
        made.where = label_ + ": object \"" + textEndPreview(created->path(), kPathPreviewBytes) + "\" (prefab " +
                     quotedPreview(name) + ")";
    // Recorded only after the body is built, so instances nested in the body stand earlier in the
    // list; eachComponent relies on this order.
    instances_.push_back(std::move(made));

    if (entry.contains("name")) {
        if (!entry["name"].is_string()) return where(*created) + ": \"name\" must be a string";
        created->setName(entry["name"].get<std::string>());
    }
    // The root's makers run under the instance's name, and before its "set",
    // which may reach what they make; a fault of theirs is told as the
    // instance's "with" when that gave the field.
    if (auto error = makeChildren(*created, out, prefabDepth + 1)) {
        // Taking the fault also empties fault_, so the instanceFault of an enclosing instance does
        // not match it again.
        const auto fault = std::exchange(fault_, std::nullopt);
        if (fault && fault->object == created)
            if (auto told = withFault(instances_.back(), *created, fault->type, fault->field, fault->message)) return told;
        return error;
    }
    // Overrides come after the prefab's own values so that they win.
    if (entry.contains("set")) return applyOverrides(entry["set"], *created);
    return std::nullopt;
}

// Words a failure inside a prefab body for the file that placed it. With nested prefabs each level
// puts its own place in front, so the message reads from the outermost file down to the innermost.
std::string SceneLoader::instanceFault(const Instance& instance, const std::string& prefabFile,
                                       const std::string& message) {
    // Already told in the terms of a scene entry (a nested instance's own "with").
    if (message.starts_with(label_ + ": ")) return message;
    if (fault_ && instance.root != nullptr) {
        // The faulty object still exists here, since build drops the objects only when the error
        // has come all the way up.
        auto told = withFault(instance, *fault_->object, fault_->type, fault_->field, fault_->message);
        fault_.reset();
        if (told) return *told;
    }
    // A message that already opens with the prefab file is not given that prefix twice.
    return instance.where + ": " + (message.starts_with(prefabFile) ? message : prefabFile + ": " + message);
}

// Retells a field's fault as one of the instance's "with" value, or returns nothing when that
// value is not what the field holds: the object lies outside the instance, no given parameter
// supplies the field, or "set" replaces it.
std::optional<std::string> SceneLoader::withFault(const Instance& instance, const Object& object,
                                                  std::string_view type, const std::string& field,
                                                  const std::string& message) const {
    const auto with = instance.entry->find("with");
    if (with == instance.entry->end() || !with->is_object()) return std::nullopt;
    // The object as a path of names from the instance's root, as the prefab file names it.
    std::string path;
    const Object* o = &object;
    // Walks upwards and puts each name in front: for Wheel under Body under the root, "Wheel"
    // becomes "Body/Wheel". The root's own name is left out, so the root itself gives "".
    for (; o != nullptr && o != instance.root; o = o->parent()) path = path.empty() ? o->name() : o->name() + "/" + path;
    if (o == nullptr) return std::nullopt;
    const std::string typeName(type);
    // Asks the prefab's document and not the expanded body, in which the parameter names have been
    // replaced by their values.
    const auto param = fieldParameter(instance.prefab->json(), path, typeName, field);
    if (!param || !with->contains(*param)) return std::nullopt;
    // An override in "set" of the same field is what the component holds.
    const auto set = instance.entry->find("set");
    // The same form that applyOverrides takes apart: "Body/Wheel:Light" for a child, plain "Light"
    // for the root.
    const std::string key = path.empty() ? typeName : path + ":" + typeName;
    if (set != instance.entry->end() && set->is_object() && set->contains(key) && (*set)[key].is_object() &&
        (*set)[key].contains(field))
        return std::nullopt;
    return instance.where + ", \"with\" " + quotedPreview(*param) + ": " + message;
}

SceneCache::Prefab* SceneLoader::prefabJson(const std::string& name, std::string& error) {
    // A name found before is answered without reading the file again. The shared pointer held in
    // this map keeps the returned raw pointer valid even if the SceneCache replaces its own record
    // of the file.
    if (auto it = prefabCache_.find(name); it != prefabCache_.end()) return it->second.get();
    // Prefab names are plain names inside the prefab folder, never paths out of it.
    if (name.empty() || name.find("..") != std::string::npos || name.front() == '/') {
        // ".." is searched for anywhere in the name, so "a..b" is refused too, while a subfolder
        // as in "ui/box" passes.
        error = "prefab name " + quotedPreview(name) + " is not a plain name";
        return nullptr;
    }
    const std::string path = joinPath(prefabFolder_, name + ".json");
    std::string parseError;
    auto prefab = cache().prefab(path, parseError);
    if (!prefab) {
        error = parseError.empty()
                    ? "no prefab " + quotedPreview(name) + " (cannot read " + textPreview(path, kPathPreviewBytes) + ")"
                    : path + ": " + parseError;
        // Failures are not stored, so a later request for the name tries the file again.
        return nullptr;
    }
    return prefabCache_.emplace(name, std::move(prefab)).first->second.get();
}

std::optional<std::string> SceneLoader::readTransform(const Json& entry, Object& object) {
    if (entry.contains("tag")) {
        if (!entry["tag"].is_string()) return where(object) + ": \"tag\" must be a string";
        object.setTag(entry["tag"].get<std::string>());
    }
    if (entry.contains("active")) {
        if (!entry["active"].is_boolean()) return where(object) + ": \"active\" must be true or false";
        object.activeSelf_ = entry["active"].get<bool>();
    }
    Context ctx(*this, object, "");
    // An absent key leaves the object as it is, which is how an instance keeps its prefab's
    // values. `apply` runs only after a successful read, so the uninitialised vector never reaches
    // the object.
    auto readVector = [&](const char* key, auto apply) -> std::optional<std::string> {
        if (!entry.contains(key)) return std::nullopt;
        glm::vec3 value;
        if (auto error = FieldCodec<glm::vec3>::read(value, entry[key], ctx))
            return where(object) + ": " + quotedPreview(key) + ": " + *error;
        apply(value);
        return std::nullopt;
    };
    if (auto e = readVector("position", [&](glm::vec3 v) { object.setLocalPosition(v); })) return e;
    if (auto e = readVector("rotation", [&](glm::vec3 v) { object.setLocalEulerAngles(v); })) return e;
    if (auto e = readVector("scale", [&](glm::vec3 v) { object.setLocalScale(v); })) return e;
    return std::nullopt;
}

std::optional<std::string> SceneLoader::addComponent(const Json& entry, Object& object) {
    if (!entry.is_object() || !entry.contains("type") || !entry["type"].is_string())
        return where(object) + ": a component needs a \"type\" string";
    const std::string type = entry["type"].get<std::string>();
    auto component = world_.registry().create(type);
    if (!component) return where(object) + ": unknown component " + quotedPreview(type);
    // The component joins its object before its fields are read. A bad field needs no undoing
    // here, because the error makes build drop the object with the rest.
    Component& added = object.addComponent(std::move(component));
    return setFields(entry, added, object, true);
}

// Serves both component entries and "set". With `allowType` false, a "type" key gets no special
// treatment and is looked up like any other field name. Fields that are not mentioned keep their
// present values.
std::optional<std::string> SceneLoader::setFields(const Json& fields, Component& component,
                                                  Object& object, bool allowType) {
    const auto at = [&] { return where(object) + ", component " + quotedPreview(component.typeName()); };
    if (!fields.is_object()) return at() + ": expected an object of field values";
    for (const auto& [key, value] : fields.items()) {
        if (allowType && key == "type") continue;
        // Handled before the field lookup because it is written to the component's own enabled_
        // flag and not through its type's field table.
        if (key == "enabled") {
            if (!value.is_boolean()) return at() + ", field \"enabled\": expected true or false";
            component.enabled_ = value.get<bool>();
            continue;
        }
        const FieldInfo* field = component.typeInfo()->field(key);
        if (field == nullptr) return at() + ": unknown field " + quotedPreview(key);
        Context ctx(*this, object, key);
        if (auto error = field->read(component, value, ctx)) {
            fault_ = FieldFault{&object, std::string(component.typeName()), key, *error};
            return at() + ", field " + quotedPreview(key) + ": " + *error;
        }
    }
    return std::nullopt;
}

std::optional<std::string> SceneLoader::applyOverrides(const Json& set, Object& instance) {
    if (!set.is_object()) return where(instance) + ": \"set\" must map \"[path:]Class\" to fields";
    for (const auto& [key, fields] : set.items()) {
        // Splits at the last colon: "Body/Wheel:Light" gives the path "Body/Wheel" and the type
        // "Light", and a name that contains a colon can still be part of the path.
        const auto colon = key.rfind(':');
        const std::string path = colon == std::string::npos ? "" : key.substr(0, colon);
        const std::string type = colon == std::string::npos ? key : key.substr(colon + 1);
        Object* target = path.empty() ? &instance : instance.find(path);
        if (target == nullptr)
            return where(instance) + ": \"set\": no child at " + quotedPreview(path) + " in the prefab";
        Component* component = nullptr;
        // The loop runs to the end, so the last of several components of this type takes the
        // override.
        for (const auto& c : target->components())
            if (c->typeName() == type) component = c.get();
        if (component == nullptr)
            return where(*target) + ": \"set\": no component " + quotedPreview(type) + " to override";
        if (auto error = setFields(fields, *component, *target, false)) return error;
    }
    return std::nullopt;
}

// Walks the path one name at a time. "." and ".." mean something only in a path that begins with
// one of them; elsewhere they are ordinary names. From Lever in Room, "../Door/Handle" climbs to
// Room, then finds Door among its children and Handle below that.
Object* SceneLoader::resolvePath(const std::string& path, Object& holder, const LoadedScene& scene,
                                 std::string& error) const {
    std::string_view rest = path;
    Object* current = nullptr;
    const std::vector<Object*>* candidates = &scene.roots;
    const bool relative = path == "." || path.starts_with("./") || path.starts_with("../") || path == "..";
    if (relative) current = &holder;
    std::string walked;
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        const std::string_view step = rest.substr(0, slash);
        // After the last step the rest is empty and the loop ends, so "A/" resolves like "A",
        // while "/A" and "A//B" stop at an empty step.
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (step.empty()) {
            error = "path " + quotedPreview(path) + " has an empty step";
            return nullptr;
        }
        if (relative && step == ".") continue;
        if (relative && step == "..") {
            if (current == nullptr || current->parent() == nullptr) {
                error = "path " + quotedPreview(path) + " goes above the scene's roots";
                return nullptr;
            }
            current = current->parent();
            continue;
        }
        if (current != nullptr) candidates = &current->children();
        Object* match = nullptr;
        int matches = 0;
        auto look = [&](const std::vector<Object*>& among) {
            for (Object* c : among) {
                // Objects already destroyed may still be listed, and must neither match nor make a
                // name ambiguous.
                if (c->name() == step && c->alive()) {
                    match = c;
                    ++matches;
                }
            }
        };
        look(*candidates);
        // A prefab built while the game runs names the live scene's objects by
        // root paths that its own file does not hold.
        if (matches == 0 && current == nullptr && outerRoots_ != nullptr) look(*outerRoots_);
        walked += walked.empty() ? std::string(step) : "/" + std::string(step);
        if (matches == 0) {
            error = "no object at path " + quotedPreview(path) + " (nothing named " + quotedPreview(step) + ")";
            return nullptr;
        }
        // Siblings may share a name, so a path that fits several of them is refused and not
        // settled by order.
        if (matches > 1) {
            error = "path " + quotedPreview(path) + " is ambiguous: " + std::to_string(matches) +
                    " objects are named " + quotedPreview(walked);
            return nullptr;
        }
        current = match;
    }
    // Only an empty path ends here with no object: a relative one starts at the holder, and any
    // other has matched at least one step.
    if (current == nullptr) error = "empty path";
    return current;
}

namespace {

/// A path that only the scene placing a prefab can resolve: one from the
/// roots, or one that climbs above the prefab's root.
bool pointsOutOfFile(std::string_view path, const Object& holder) {
    // Must stay the same test as in resolvePath, or the two would disagree about which paths start
    // at the holder.
    const bool relative = path == "." || path == ".." || path.starts_with("./") || path.starts_with("../");
    if (!relative) return true;
    std::size_t depth = 0;
    for (const Object* o = holder.parent(); o != nullptr; o = o->parent()) ++depth;
    std::size_t climbs = 0;
    while (path == ".." || path.starts_with("../")) {
        ++climbs;
        // A step "../" takes three characters but a closing ".." has only two, hence the minimum.
        path.remove_prefix(std::min<std::size_t>(3, path.size()));
    }
    // For a holder directly under the prefab's root the depth is 1: "../../Door" climbs 2 and
    // leaves the file, while "../Door" climbs 1 and stays inside, so failing to find it is a real
    // error.
    return climbs > depth;
}

}  // namespace

std::optional<std::string> SceneLoader::resolveReferences(LoadedScene& out) {
    // The queue is worked in the order the fields were read, so a path from "set" is assigned
    // after the prefab's own path for the same field. The earlier path must still resolve.
    for (Pending& p : pending_) {
        std::string error;
        Object* target = resolvePath(p.path, *p.holder, out, error);
        if (target == nullptr && prefabAlone_ && pointsOutOfFile(p.path, *p.holder)) continue;  // the placing scene's
        if (target == nullptr) return where(*p.holder) + ", field " + quotedPreview(p.field) + ": " + error;
        if (auto assignError = p.assign(*target))
            return where(*p.holder) + ", field " + quotedPreview(p.field) + ": " + *assignError;
    }
    pending_.clear();
    return std::nullopt;
}

// Runs one pass over the components and stops at the first error. The pass must not add objects or
// components, since the loops iterate over those lists directly.
std::optional<std::string> SceneLoader::eachComponent(
    LoadedScene& out, const std::function<std::optional<FieldError>(Component&)>& pass) {
    for (const auto& object : out.objects) {
        for (const auto& c : object->components()) {
            const auto error = pass(*c);
            if (!error) continue;
            // Told against the innermost instance's "with" when that gave the field.
            for (const Object* a = object.get(); a != nullptr; a = a->parent()) {
                // When a prefab's root is itself an instance, both records share one root object;
                // the inner one was recorded first and is the one found.
                const auto instance = std::find_if(instances_.begin(), instances_.end(),
                                                   [&](const Instance& i) { return i.root == a; });
                if (instance == instances_.end()) continue;
                if (auto told = withFault(*instance, *object, c->typeName(), error->field, error->message)) return told;
                // Only the nearest instance is asked. If its "with" did not give the field, the
                // error is told against the object itself.
                break;
            }
            return where(*object) + ", component " + quotedPreview(c->typeName()) + ", field " +
                   quotedPreview(error->field) + ": " + error->message;
        }
    }
    return std::nullopt;
}

}  // namespace engine
