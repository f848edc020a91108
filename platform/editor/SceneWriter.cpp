/*
 * Turns an edited tree of live objects back into the JSON of the scene or prefab it was built
 * from. remember pairs the document's entries with the objects built from them, settle moves the
 * baseline to the state after the scene's own calls, and touch marks the objects an edit altered.
 * write then compares live state with that baseline, starting from the remembered JSON so that
 * unedited entries keep their wording. Methods that can fail return an error text, or nullopt on
 * success; several edits that the format cannot hold, such as changes to what a repeat makes, end
 * in such a text.
 */
#include "platform/editor/SceneWriter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"

namespace engine {

namespace {

// The tolerance grows with the size of a's component and has a floor of 1e-5: at 0.5 it is
// 0.00001, at 200 it is 0.002. A fixed limit would report float rounding far from the origin as an
// edit.
bool nearlyEqual(glm::vec3 a, glm::vec3 b) {
    for (int i = 0; i < 3; ++i) {
        if (std::abs(a[i] - b[i]) > 1e-5f * std::max(1.0f, std::abs(a[i]))) return false;
    }
    return true;
}

// A quaternion and its negation are the same rotation, hence the absolute value. Both must have
// unit length; the limit then lets a turn of about a twentieth of a degree pass as equal.
bool sameRotation(glm::quat a, glm::quat b) { return std::abs(glm::dot(a, b)) >= 1.0f - 1e-7f; }

Json vectorJson(glm::vec3 v) { return Json::array({v.x, v.y, v.z}); }

Json eulerJson(glm::quat q) {
    // Degrees to 1e-4: what a designer would type, not the noise of a round trip.
    const glm::vec3 e = quatToEuler(q);
    // Widening to double before rounding matters: 0.1f widens to about 0.10000000149, scales and
    // rounds to 1000 and comes out as 0.1, where a float result would carry its extra digits into
    // the JSON.
    auto round = [](float d) { return std::round(static_cast<double>(d) * 1e4) / 1e4; };
    return Json::array({round(e.x), round(e.y), round(e.z)});
}

/// A path from holder to target in the loader's relative form ("./a",
/// "../b", ".."), or the absolute path when they share no root; `nameOf`
/// gives the names the file will hold.
std::string relativePath(const Object& holder, const Object& target, const auto& nameOf) {
    if (&holder == &target) return ".";
    std::vector<const Object*> up;
    for (const Object* p = &holder; p != nullptr; p = p->parent()) up.push_back(p);
    std::vector<std::string> down;
    const Object* t = &target;
    // Climbs from the target to the first object that is also on the holder's chain, noting the
    // names passed. With holder A/B/C and target A/D it notes D and stops at A, index 2 in up, so
    // the result is "../../D".
    while (t != nullptr && std::find(up.begin(), up.end(), t) == up.end()) {
        down.push_back(nameOf(*t));
        t = t->parent();
    }
    std::string path;
    // A null t means the climb passed the target's root without meeting the holder's chain; path
    // stays empty and the names alone form the absolute path.
    if (t != nullptr) {
        const auto ups = std::find(up.begin(), up.end(), t) - up.begin();
        path = ups == 0 ? "." : "..";
        for (std::ptrdiff_t i = 1; i < ups; ++i) path += "/..";
    }
    for (auto it = down.rbegin(); it != down.rend(); ++it) path += (path.empty() ? "" : "/") + *it;
    return path;
}

// Walks arrays and object values recursively and swaps a string that equals a key as a whole. A
// path within longer text is left alone, and so are the keys of JSON objects.
void replaceStrings(Json& j, const std::map<std::string, std::string>& replacements) {
    if (j.is_string()) {
        const auto it = replacements.find(j.get<std::string>());
        if (it != replacements.end()) j = it->second;
    } else if (j.is_structured()) {
        for (auto& item : j) replaceStrings(item, replacements);
    }
}

/// Collects the object paths a field value names, without resolving them.
class ReferenceProbe final : public LoadContext {
public:
    void resolveLater(std::string path, Assign) override { paths.push_back(std::move(path)); }
    std::vector<std::string> paths;
};

void eachObject(const std::vector<Object*>& objects, const auto& visit) {
    for (Object* o : objects) {
        if (!o->alive()) continue;
        visit(*o);
        eachObject(o->children(), visit);
    }
}

std::string inQuotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string quotedList(const std::set<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + inQuotes(name);
    return text;
}

/// What to edit instead of a value or an object that the file's template makes.
std::string editInstead(const TemplateUse& use) {
    if (use.params.empty()) return "edit that entry of the prefab file instead";
    return "edit that entry of the prefab file, or the default of " + quotedList(use.params) +
           " under \"params\", instead";
}

/// A repeat's source as the file writes it: "$events", or a list.
std::string repeatSource(const Json& source) {
    if (source.is_array()) return "a list of " + std::to_string(source.size());
    return source.is_string() ? inQuotes(source.get<std::string>()) : source.dump();
}

}  // namespace

/// What one write needs on hand: every live object by its path.
struct SceneWriter::Writing {
    // Built afresh by write and keyed by the live path, the form in which fieldValue looks
    // references up. When two objects share a path, emplace keeps the first one visited.
    std::map<std::string, const Object*> byPath;
};

SceneWriter::SceneWriter(const TypeRegistry& registry) : registry_(registry) {}

// Takes the baseline for later comparisons. authoredName is left out on purpose of savedName:
// after settle, name may hold what a scene call set while authoredName still holds what remember
// saw.
void SceneWriter::ObjectState::lookAt(const Object& o) {
    name = o.name();
    tag = o.tag();
    active = o.activeSelf();
    position = o.localPosition();
    rotation = o.localRotation();
    scale = o.localScale();
}

// --- remembering the document ------------------------------------------------------------

std::optional<std::string> SceneWriter::remember(const Json& document, bool prefab,
                                                 const std::vector<Object*>& roots) {
    // The states, their index and the template table refer to each other by position, so they are
    // emptied together before a new document is read.
    prefab_ = prefab;
    states_.clear();
    byObject_.clear();
    templates_.clear();
    params_.clear();
    document_ = document;
    if (prefab) {
        if (roots.size() != 1) return "a prefab file builds one object";
        // Opened by itself, a prefab is built with its parameters' defaults.
        if (auto error = prefabParams(document, nullptr, params_)) return error;
        // params_ has to be filled by now: rememberObject expands parameter and repeat items with
        // it to learn how many live items each one made.
        return rememberObject(&document, *roots.front(), nullptr, "");
    }
    const auto objects = document.find("objects");
    if (objects == document.end() || !objects->is_array()) return "expected an \"objects\" array";
    // Entries and roots are paired by index, so the objects built from entries must come first in
    // roots. Extra roots are accepted and get no state; settle later files them as the scene's
    // own.
    if (roots.size() < objects->size()) return "the scene built fewer objects than the file holds";
    for (std::size_t i = 0; i < objects->size(); ++i) {
        if (auto error = rememberObject(&(*objects)[i], *roots[i], nullptr, "")) return error;
    }
    return std::nullopt;
}

// Records one object and its subtree in one of three ways. An ordinary entry or an instance has
// desc; an object within an instance has instanceRoot and its path there instead; an object made
// by a parameter or repeat has madeBy, an index into templates_. A negative madeBy means that no
// template entry of this document made the object.
std::optional<std::string> SceneWriter::rememberObject(const Json* desc, Object& live,
                                                       const Object* instanceRoot,
                                                       const std::string& pathInInstance, int madeBy,
                                                       std::size_t entry) {
    ObjectState st;
    st.madeBy = madeBy;
    st.entry = entry;
    st.path = live.path();
    st.object = &live;
    st.authoredName = live.name();
    st.lookAt(live);
    st.instanceRoot = instanceRoot;
    st.pathInInstance = pathInInstance;
    const bool inside = instanceRoot != nullptr;
    const bool made = madeBy >= 0;
    st.instance = !inside && !made && desc != nullptr && desc->contains("prefab");
    if (desc != nullptr) st.desc = *desc;

    // Field values are stored in the order of the type's field list, and later comparisons use the
    // same index for both. A component without type information gets no values.
    auto componentState = [](Component& c, const Json& entry) {
        ComponentState cs;
        cs.component = &c;
        cs.desc = entry.is_object() ? entry : Json();
        cs.enabled = c.enabled();
        if (const TypeInfo* type = c.typeInfo()) {
            for (const FieldInfo& f : type->fields) cs.values.push_back(f.write(c));
        }
        return cs;
    };

    struct Child {
        const Json* desc;
        Object* object;
        int madeBy;
        std::size_t entry;
    };
    std::vector<Child> children;
    if (made) {
        // A parameter or a repeat of the file made all of it: its state is kept to refuse changes.
        for (const auto& c : live.components()) {
            st.components.push_back(componentState(*c, Json()));
            st.components.back().madeBy = madeBy;
        }
        for (Object* child : live.children()) children.push_back({nullptr, child, madeBy, kNoEntry});
    } else if (inside || st.instance) {
        // The prefab file describes these: only their state is kept, to find overrides.
        for (const auto& c : live.components()) st.components.push_back(componentState(*c, Json()));
        // The components an instance entry adds come after the prefab's own: they are the scene file's.
        const Json* added = st.instance && desc->contains("components") ? &(*desc)["components"] : nullptr;
        // The added components sit at the end of the live list. With 5 live components and 2 added
        // entries, first is 3, so components 3 and 4 take entries 0 and 1 and writeInstance can
        // edit them in place.
        if (added != nullptr && added->is_array() && added->size() <= st.components.size()) {
            const std::size_t first = st.components.size() - added->size();
            for (std::size_t k = 0; k < added->size(); ++k) {
                st.components[first + k].desc = (*added)[k];
                st.components[first + k].entry = k;
            }
        }
        const Object* root = inside ? instanceRoot : &live;
        for (Object* child : live.children()) {
            // The instance root has the empty path, so its child gives "Body" and the child of
            // that one "Body/Arm". writeInstance builds its override keys from these paths.
            const std::string childPath =
                pathInInstance.empty() ? child->name() : pathInInstance + "/" + child->name();
            if (auto error = rememberObject(nullptr, *child, root, childPath)) return error;
        }
    } else {
        const std::string where = "object " + inQuotes(savedPath(live));
        const auto comps = desc->find("components");
        // One pair per entry of the file's list: how many live items it made and which template
        // made them, -1 for an ordinary entry. An ordinary item, a repeat over three and another
        // ordinary item give (1,-1), (3,t), (1,-1), which cover live items 0, 1 to 3, and 4.
        std::vector<std::pair<std::size_t, int>> shape;
        if (auto error = listShape(comps == desc->end() ? nullptr : &*comps, "components", live, shape))
            return where + ": " + *error;
        std::size_t next = 0;
        for (std::size_t k = 0; k < shape.size(); ++k) {
            const auto [count, by] = shape[k];
            // With too few live components the entries cannot be paired. More are accepted: those
            // past the end of the shape get no state, and settle files them as the scene's own.
            if (live.components().size() < next + count) return where + " has fewer components than the file names";
            for (std::size_t n = 0; n < count; ++n) {
                Component& c = *live.components()[next++];
                const Json& item = by < 0 ? (*comps)[k] : Json();
                if (by < 0) {
                    Json type = item.is_object() ? item.value("type", Json()) : Json();
                    // In a prefab the type may itself be a parameter, so it is expanded before the
                    // comparison. The input is copied because the output goes into the same
                    // variable; a failed expansion sets null, which ends in the error below.
                    if (prefab_ && expandTemplate(Json(type), params_, type)) type = Json();
                    if (!type.is_string() || c.typeName() != type.get<std::string>())
                        return where + ": component " + std::to_string(next - 1) + " is not the file's " +
                               inQuotes(type.is_string() ? type.get<std::string>() : type.dump());
                }
                st.components.push_back(componentState(c, item));
                st.components.back().entry = k;
                st.components.back().madeBy = by;
            }
        }
        const auto kids = desc->find("children");
        if (auto error = listShape(kids == desc->end() ? nullptr : &*kids, "children", live, shape))
            return where + ": " + *error;
        next = 0;
        for (std::size_t k = 0; k < shape.size(); ++k) {
            const auto [count, by] = shape[k];
            if (live.childCount() < next + count) return where + " has fewer children than the file names";
            for (std::size_t n = 0; n < count; ++n)
                children.push_back({by < 0 ? &(*kids)[k] : nullptr, live.child(next++), by, k});
        }
    }
    // The index is read right before the push, because the children of an instance have already
    // added their states by now. It is an index and not a pointer since states_ may move its
    // elements as it grows.
    byObject_[&live] = states_.size();
    states_.push_back(std::move(st));
    for (const Child& child : children) {
        if (auto error = rememberObject(child.desc, *child.object, nullptr, "", child.madeBy, child.entry))
            return error;
    }
    return std::nullopt;
}

bool SceneWriter::isTemplateItem(const Json& item) const {
    // Scene files are taken as written; in a prefab an item that is a
    // parameter, or a repeat, may make any number of objects.
    if (!prefab_) return false;
    // An object item whose fields use parameters is still an ordinary one: it makes exactly one
    // object, and keepTemplated guards those fields when they change.
    return (item.is_object() && item.contains("repeat")) || (item.is_string() && templateUse(item).any());
}

std::optional<std::string> SceneWriter::listShape(const Json* list, const std::string& what, const Object& owner,
                                                  std::vector<std::pair<std::size_t, int>>& shape) {
    shape.clear();
    if (list == nullptr) return std::nullopt;
    const std::string of = " in the " + what + " of " + inQuotes(owner.path());
    // Registers the template entry and adds its pair. The index is that of the element just pushed
    // and becomes madeBy; the description ends up in the refusals of checkTemplateMade.
    auto made = [&](const Json& raw, std::string description, std::size_t count) {
        // Wrapped in a list, a repeat item binds its own "as" name rather than reading it.
        templates_.push_back({std::move(description), templateUse(Json::array({raw}))});
        shape.emplace_back(count, static_cast<int>(templates_.size() - 1));
    };
    if (!list->is_array()) {
        Json expanded;
        // A value that is not a list is accepted in a prefab alone, and there if it expands to a
        // list. The whole list then counts as the single entry 0, whatever its length.
        if (!prefab_ || expandTemplate(*list, params_, expanded) || !expanded.is_array())
            return inQuotes(what) + " must be a list";
        made(*list, "the parameter " + list->dump() + " that gives the " + what + " of " + inQuotes(owner.path()),
             expanded.size());
        return std::nullopt;
    }
    for (const Json& item : *list) {
        if (!isTemplateItem(item)) {
            shape.emplace_back(1, -1);
            continue;
        }
        Json expanded;
        // The item is expanded inside a one-item list, so the size of the result is the number of
        // items it makes: 3 for a repeat that makes three, and 0 is allowed.
        if (auto error = expandTemplate(Json::array({item}), params_, expanded)) return error;
        made(item, (item.is_object() ? "the repeat over " + repeatSource(item["repeat"]) : "the parameter " + item.dump()) + of,
             expanded.size());
    }
    return std::nullopt;
}

// Runs after remember and moves the baseline to the present state, so that what the scene's calls
// changed does not count as an edit. The JSON, entry indexes and authored names stay as
// remembered.
void SceneWriter::settle(const std::vector<Object*>& roots) {
    for (ObjectState& st : states_) {
        if (!st.object) continue;
        st.lookAt(*st.object);
        for (ComponentState& cs : st.components) {
            // Components with the HookPreview hook keep the values that remember took.
            // writeComponents compares them even on an untouched object, so their differences
            // since loading reach the file.
            if (!cs.component || (cs.component->hooks() & HookPreview) != 0) continue;
            const Component& c = *cs.component;
            cs.enabled = c.enabled();
            if (const TypeInfo* type = c.typeInfo()) {
                for (std::size_t i = 0; i < type->fields.size(); ++i) cs.values[i] = type->fields[i].write(c);
            }
        }
    }
    // Whatever is live here without a remembered state is filed as the scene's own and will be
    // left out of the file. Something added after this call counts as new, so settle must run
    // before the first edit or the added object would go unsaved.
    eachObject(roots, [this](Object& o) {
        const ObjectState* st = state(o);
        if (st == nullptr) sceneObjects_.insert(o.liveness().get());
        for (const auto& c : o.components()) {
            const bool known = st != nullptr && std::any_of(st->components.begin(), st->components.end(),
                                                            [&](const ComponentState& cs) {
                                                                return cs.component.get() == c.get();
                                                            });
            if (!known) sceneComponents_.insert(c->liveness().get());
        }
    });
}

// An ordinary object's name, tag, active flag, transform and fields are compared with the baseline
// if it was touched; otherwise such edits go unsaved, apart from those on HookPreview components.
// Touching an object twice has no further effect.
void SceneWriter::touch(const Object& object) {
    touched_.emplace_back(const_cast<Object*>(&object));
}

const SceneWriter::ObjectState* SceneWriter::state(const Object& object) const {
    const auto it = byObject_.find(&object);
    if (it == byObject_.end()) return nullptr;
    const ObjectState& st = states_[it->second];
    // An address can be used again after its object is gone. The Ref of the old state then no
    // longer yields that address, so the newcomer is not taken for the remembered object.
    return st.object.get() == &object ? &st : nullptr;
}

bool SceneWriter::touched(const Object& object) const {
    return std::any_of(touched_.begin(), touched_.end(),
                       [&](const Ref<Object>& t) { return t.get() == &object; });
}

bool SceneWriter::fromScene(const Object& object) const {
    return sceneObjects_.contains(object.liveness().get());
}

bool SceneWriter::fromScene(const Component& component) const {
    return sceneComponents_.contains(component.liveness().get());
}

bool SceneWriter::isNew(const Object& object) const {
    return state(object) == nullptr && !fromScene(object);
}

void SceneWriter::nameNewObjectsApart(const std::vector<Object*>& roots) const { nameApart(roots, std::string()); }

// Handles one list of siblings, then each child list under its own path. It renames live objects
// despite being const, and namesGiven_ keeps the names used under each parent path from one call
// to the next.
void SceneWriter::nameApart(const std::vector<Object*>& siblings, const std::string& parentPath) const {
    std::map<std::string, Ref<Object>>& given = namesGiven_[parentPath];
    // The names of all live siblings are gathered before the renaming starts, so a candidate
    // cannot collide with a sibling further on. With "Lamp" and "Lamp (1)" ahead of it, a new
    // "Lamp" becomes "Lamp (2)".
    std::set<std::string> used;
    for (const Object* o : siblings)
        if (o->alive()) used.insert(savedName(*o));
    std::set<std::string> seen;
    for (Object* o : siblings) {
        if (!o->alive()) continue;
        // A name held earlier in the session by another object (one since
        // removed, too) is not given again: a saved reference or a prefab
        // override naming the removed object must not find the new one.
        const auto holder = given.find(o->name());
        // The Ref of a removed holder is null and so differs from o, which keeps the name taken.
        // An object met again on a later call is its own holder and keeps its name.
        const bool heldBefore = holder != given.end() && holder->second.get() != o;
        if (isNew(*o) && (seen.contains(o->name()) || heldBefore)) {
            for (int k = 1;; ++k) {
                std::string candidate = o->name() + " (" + std::to_string(k) + ")";
                if (!used.contains(candidate) && !given.contains(candidate)) {
                    o->setName(candidate);
                    used.insert(candidate);
                    break;
                }
            }
        }
        const std::string name = savedName(*o);
        seen.insert(name);
        given.try_emplace(name, o);
        nameApart(o->children(), parentPath.empty() ? name : parentPath + "/" + name);
    }
}

// --- writing -------------------------------------------------------------------------------

std::optional<std::string> SceneWriter::write(const std::vector<Object*>& roots, Json& out) const {
    // Has to come first: writeObject and writeComponents put template-made items back as the
    // file's own entry without comparing them, so a change to one of them must be refused here.
    if (auto error = checkTemplateMade()) return error;
    Writing w;
    eachObject(roots, [&](Object& o) { w.byPath.emplace(o.path(), &o); });
    std::vector<Json> written;
    for (Object* root : roots) {
        std::optional<Json> entry;
        if (auto error = writeObject(w, *root, entry)) return error;
        if (entry) written.push_back(std::move(*entry));
    }
    if (prefab_) {
        if (written.size() != 1) {
            std::string extra;
            for (Object* root : roots)
                if (isNew(*root)) extra += (extra.empty() ? "" : ", ") + inQuotes(root->name());
            return "a prefab file holds one object, and the edit made the root object " + extra +
                   ": give the path a node holder inside the prefab";
        }
        out = std::move(written.front());
        return std::nullopt;
    }
    // Starting from the remembered document keeps its other top-level keys. out is assigned after
    // the last possible error, so a refused write leaves it as it was.
    out = document_;
    out["objects"] = Json(std::move(written));
    return std::nullopt;
}

std::optional<std::string> SceneWriter::writeObject(Writing& w, Object& object,
                                                    std::optional<Json>& out) const {
    const ObjectState* st = state(object);
    if (st == nullptr && fromScene(object)) return std::nullopt;  // the scene's calls make it again
    if (st != nullptr && st->instance) {
        Json desc;
        if (auto error = writeInstance(w, object, *st, desc)) return error;
        out = std::move(desc);
        return std::nullopt;
    }
    // The entry's JSON is the starting point, so keys that were not edited, unknown ones included,
    // come out as the file had them. A new object starts empty and receives what differs from the
    // defaults.
    Json desc = st != nullptr ? st->desc : Json::object();
    const std::string of = " of " + inQuotes(savedPath(object));
    if (st == nullptr || touched(object)) {
        if (st == nullptr || object.name() != st->name) {
            if (auto error = keepTemplated(desc, "name", "the name" + of)) return error;
            Json name = object.name();
            if (auto error = asWritten(name)) return "the name" + of + ": " + *error;
            desc["name"] = std::move(name);
        }
        if (st == nullptr ? !object.compareTag("Untagged") : object.tag() != st->tag) {
            if (auto error = keepTemplated(desc, "tag", "the tag" + of)) return error;
            Json tag = object.tag();
            if (auto error = asWritten(tag)) return "the tag" + of + ": " + *error;
            if (object.compareTag("Untagged")) {
                desc.erase("tag");
            } else {
                desc["tag"] = std::move(tag);
            }
        }
        if (st == nullptr ? !object.activeSelf() : object.activeSelf() != st->active) {
            if (auto error = keepTemplated(desc, "active", "\"active\"" + of)) return error;
            if (object.activeSelf()) {
                desc.erase("active");
            } else {
                desc["active"] = false;
            }
        }
        if (auto error = writeTransform(object, st, desc)) return error;
    }
    if (auto error = writeComponents(w, object, st, desc)) return error;
    std::vector<ListItem> items;
    for (Object* child : object.children()) {
        const ObjectState* inner = state(*child);
        // Each live copy is reported with its entry index and empty JSON, and mergeList reduces
        // the copies to the one entry they came from. A removed child is simply not among the
        // items, which is how mergeList learns of it.
        if (inner != nullptr && inner->madeBy >= 0) {
            items.push_back({inner->entry, true, Json()});
            continue;
        }
        std::optional<Json> entry;
        if (auto error = writeObject(w, *child, entry)) return error;
        if (entry) items.push_back({inner != nullptr ? inner->entry : kNoEntry, false, std::move(*entry)});
    }
    Json children;
    const auto rawChildren = desc.find("children");
    if (auto error = mergeList(rawChildren == desc.end() ? nullptr : &*rawChildren, items, "children" + of, children))
        return error;
    if (children.is_array() && children.empty()) {
        desc.erase("children");
    } else {
        desc["children"] = std::move(children);
    }
    out = std::move(desc);
    return std::nullopt;
}

// The three parts are judged separately, so moving an object leaves its rotation as the file wrote
// it and not as a trip through a quaternion would give it. A part equal to its default is
// expressed by erasing the key: an object moved from [0,2,0] to the origin loses "position".
std::optional<std::string> SceneWriter::writeTransform(const Object& object, const ObjectState* st,
                                                       Json& desc) const {
    const std::string of = " of " + inQuotes(savedPath(object));
    const glm::vec3 position = object.localPosition();
    if (st == nullptr || !nearlyEqual(position, st->position)) {
        if (auto error = keepTemplated(desc, "position", "the position" + of)) return error;
        if (position == glm::vec3(0.0f)) {
            desc.erase("position");
        } else {
            desc["position"] = vectorJson(position);
        }
    }
    const glm::quat rotation = object.localRotation();
    if (st == nullptr || !sameRotation(rotation, st->rotation)) {
        if (auto error = keepTemplated(desc, "rotation", "the rotation" + of)) return error;
        if (sameRotation(rotation, glm::quat(1.0f, 0.0f, 0.0f, 0.0f))) {
            desc.erase("rotation");
        } else {
            desc["rotation"] = eulerJson(rotation);
        }
    }
    const glm::vec3 scale = object.localScale();
    if (st == nullptr || !nearlyEqual(scale, st->scale)) {
        if (auto error = keepTemplated(desc, "scale", "the scale" + of)) return error;
        if (scale == glm::vec3(1.0f)) {
            desc.erase("scale");
        } else {
            desc["scale"] = vectorJson(scale);
        }
    }
    return std::nullopt;
}

std::optional<std::string> SceneWriter::writeComponents(Writing& w, Object& object,
                                                        const ObjectState* st, Json& desc) const {
    std::vector<ListItem> items;
    const bool all = st == nullptr || touched(object);
    for (const auto& owned : object.components()) {
        Component& c = *owned;
        if (!c.alive()) continue;
        const ComponentState* cs = nullptr;
        if (st != nullptr) {
            for (const ComponentState& candidate : st->components)
                if (candidate.component.get() == &c) cs = &candidate;
        }
        if (cs == nullptr && fromScene(c)) continue;
        if (cs != nullptr && cs->madeBy >= 0) {
            items.push_back({cs->entry, true, Json()});  // checked by checkTemplateMade
            continue;
        }
        const TypeInfo* type = c.typeInfo();
        if (type == nullptr)
            return "object " + inQuotes(savedPath(object)) + ": a component of no registered class cannot be saved";
        Json entry;
        const std::string on = " of " + inQuotes(type->name) + " on " + inQuotes(savedPath(object));
        if (cs != nullptr) {
            entry = cs->desc;
            if (all || (c.hooks() & HookPreview) != 0) {
                for (std::size_t i = 0; i < type->fields.size(); ++i) {
                    // values[i] belongs to fields[i], as rememberObject stored them. An equal
                    // field keeps the file's wording, parameters included; a differing one is
                    // first checked for a parameter, which plain overwriting would lose.
                    if (type->fields[i].write(c) == cs->values[i]) continue;
                    const std::string& name = type->fields[i].name;
                    if (auto error = keepTemplated(entry, name.c_str(), "the field " + inQuotes(name) + on))
                        return error;
                    if (auto error = fieldValue(w, c, i, object, entry[name])) return error;
                }
                if (c.enabled() != cs->enabled) {
                    if (auto error = keepTemplated(entry, "enabled", "\"enabled\"" + on)) return error;
                    if (c.enabled()) {
                        entry.erase("enabled");
                    } else {
                        entry["enabled"] = false;
                    }
                }
            }
        } else {
            entry = Json{{"type", type->name}};
            // A newly created component of the same type supplies the defaults, and fields equal
            // to them are left out. If the registry cannot create one, every field is written.
            const auto fresh = registry_.create(type->name);
            for (std::size_t i = 0; i < type->fields.size(); ++i) {
                const FieldInfo& f = type->fields[i];
                if (fresh && f.write(c) == f.write(*fresh)) continue;
                if (auto error = fieldValue(w, c, i, object, entry[f.name])) return error;
            }
            if (!c.enabled()) entry["enabled"] = false;
        }
        items.push_back({cs != nullptr ? cs->entry : kNoEntry, false, std::move(entry)});
    }
    Json list;
    const Json* raw = st != nullptr && st->desc.contains("components") ? &*st->desc.find("components") : nullptr;
    if (auto error = mergeList(raw, items,
                               "components of " + inQuotes(savedPath(object)), list))
        return error;
    if (list.is_array() && list.empty()) {
        desc.erase("components");
    } else {
        desc["components"] = std::move(list);
    }
    return std::nullopt;
}

// Writes one field, turning object references into the form the loader reads. It learns which
// strings are references by letting the field's own read run over the value with a ReferenceProbe,
// so this code needs no knowledge of the field's type.
std::optional<std::string> SceneWriter::fieldValue(Writing& w, const Component& component, std::size_t field,
                                                   const Object& holder, Json& out) const {
    const FieldInfo& f = component.typeInfo()->fields[field];
    Json value = f.write(component);
    auto written = [&]() -> std::optional<std::string> {
        if (auto error = asWritten(value))
            return "the field " + inQuotes(f.name) + " of " + inQuotes(component.typeName()) + " on " +
                   inQuotes(savedPath(holder)) + ": " + *error;
        out = std::move(value);
        return std::nullopt;
    };
    // The read goes into a throwaway component so that the live one is not altered; its result is
    // ignored because just the collected paths count. If no component can be created, the value is
    // written without replacing references.
    const auto scratch = registry_.create(component.typeName());
    if (!scratch) return written();
    ReferenceProbe probe;
    (void)f.read(*scratch, value, probe);
    if (probe.paths.empty()) return written();
    // References are written with the names the file holds (the scene's own
    // calls may have renamed objects), and relative to their holder in a
    // prefab, which can be placed under any parent.
    auto nameOf = [this](const Object& o) { return savedName(o); };
    std::map<std::string, std::string> replacements;
    for (const std::string& path : probe.paths) {
        const auto it = w.byPath.find(path);
        if (it == w.byPath.end()) continue;
        const Object& target = *it->second;
        // A holder Door/Hinge that refers to Door/Frame gets "../Frame" in a prefab and
        // "Door/Frame" in a scene.
        replacements[path] = prefab_ ? relativePath(holder, target, nameOf) : savedPath(target);
    }
    replaceStrings(value, replacements);
    return written();
}

std::string SceneWriter::savedName(const Object& object) const {
    const ObjectState* st = state(object);
    // If the file says "Door" and a scene call made it "Door 7" before settle, the live and the
    // baseline name are both "Door 7", so "Door" is saved. A later rename to "Gate" differs from
    // the baseline and is saved as "Gate".
    return st != nullptr && object.name() == st->name ? st->authoredName : object.name();
}

std::string SceneWriter::savedPath(const Object& object) const {
    std::string path = savedName(object);
    for (const Object* p = object.parent(); p != nullptr; p = p->parent()) path = savedName(*p) + "/" + path;
    return path;
}

// Writes an instance entry as changes on top of its prefab. Field values go to "with", "set" or
// the entry's own "components"; the root's name and transform go to the entry itself. Removing or
// adding objects and components inside the instance is refused.
std::optional<std::string> SceneWriter::writeInstance(Writing& w, Object& root, const ObjectState& st,
                                                      Json& out) const {
    const std::string instanceName = inQuotes(savedPath(root));
    auto refuse = [&](const std::string& what) {
        return "the edit " + what + " inside the prefab instance " + instanceName +
               ", which the scene cannot hold: edit the prefab file instead";
    };
    // Whatever the prefab made and the edit took away cannot be written as overrides.
    for (const ObjectState& inner : states_) {
        // Removed things cannot be met by walking the live tree, so the remembered states are
        // searched: those inside this instance, and the root's own for its components.
        if (inner.instanceRoot != &root && &inner != &st) continue;
        if (!inner.object) return refuse("removed the object " + inQuotes(inner.pathInInstance));
        for (const ComponentState& cs : inner.components)
            if (!cs.component) return refuse("removed a component of " + inQuotes(savedPath(*inner.object)));
    }
    Json desc = st.desc;
    if (touched(root)) {
        if (root.name() != st.name) {
            if (auto error = keepTemplated(desc, "name", "the name of " + instanceName)) return error;
            Json name = root.name();
            if (auto error = asWritten(name)) return "the name of " + instanceName + ": " + *error;
            desc["name"] = std::move(name);
        }
        if (auto error = writeTransform(root, &st, desc)) return error;
    }
    // Changed as a copy and put back at the end if it has content, so an unedited instance does
    // not gain an empty "set".
    Json set = desc.contains("set") && desc["set"].is_object() ? desc["set"] : Json::object();

    std::optional<std::string> error;
    auto visit = [&](auto& self, Object& object) -> void {
        if (error) return;
        const ObjectState* inner = state(object);
        if (inner == nullptr) {
            if (!fromScene(object)) error = refuse("made the object " + inQuotes(savedPath(object)));
            return;
        }
        const bool all = touched(object);
        if (&object != &root && all &&
            (!nearlyEqual(object.localPosition(), inner->position) ||
             !sameRotation(object.localRotation(), inner->rotation)))
            error = refuse("moved the object " + inQuotes(savedPath(object)));
        for (const auto& owned : object.components()) {
            Component& c = *owned;
            if (error || !c.alive()) continue;
            const ComponentState* cs = nullptr;
            for (const ComponentState& candidate : inner->components)
                if (candidate.component.get() == &c) cs = &candidate;
            if (cs == nullptr) {
                if (!fromScene(c)) error = refuse("added a component to " + inQuotes(savedPath(object)));
                continue;
            }
            if (!all && (c.hooks() & HookPreview) == 0) continue;
            const TypeInfo* type = c.typeInfo();
            if (type == nullptr) continue;
            for (std::size_t i = 0; i < type->fields.size() && !error; ++i) {
                if (type->fields[i].write(c) == cs->values[i]) continue;
                if (&object == &root && cs->entry != kNoEntry) {
                    // A component the instance entry adds: its field is written there.
                    error = fieldValue(w, c, i, object, desc["components"][cs->entry][type->fields[i].name]);
                    continue;
                }
                // The loader applies an override to the first object on the path
                // and the last component of the class: this one must be both.
                const Object* found = findBySavedNames(root, inner->pathInInstance);
                const Component* lastOfType = nullptr;
                for (const auto& other : object.components())
                    if (other->alive() && other->typeName() == c.typeName()) lastOfType = other.get();
                // Of two siblings named "Arm" the path leads to the first, so a field change on
                // the second is refused here. The same goes for the earlier of two components of
                // one class.
                if (found != &object || lastOfType != &c) {
                    error = refuse("changed " + inQuotes(savedPath(object)) + ", which an override cannot name,");
                    break;
                }
                // A Light on the object Body/Arm gives the key "Body/Arm:Light"; a Light on the
                // instance root gives plain "Light".
                const std::string key = inner->pathInInstance.empty()
                                            ? type->name
                                            : inner->pathInInstance + ":" + type->name;
                const std::string& name = type->fields[i].name;
                // A field the prefab takes from a parameter is written where the
                // instance gives that parameter, unless an override already sets it.
                const bool overridden = set.contains(key) && set[key].is_object() && set[key].contains(name);
                if (const auto param = overridden ? std::nullopt
                                                  : parameterGiving(st.desc, inner->pathInInstance, type->name, name)) {
                    Json with = desc.contains("with") && desc["with"].is_object() ? desc["with"] : Json::object();
                    error = fieldValue(w, c, i, object, with[*param]);
                    desc["with"] = std::move(with);
                    continue;
                }
                const std::string what = "the field " + inQuotes(name) + " of " + inQuotes(type->name) + " on " +
                                         inQuotes(savedPath(object));
                // An override the file writes with a parameter stays the file's.
                if (desc.contains("set") && !desc["set"].is_object()) error = keepTemplated(desc, "set", what);
                if (!error && set.contains(key) && !set[key].is_object()) error = keepTemplated(set, key.c_str(), what);
                if (!error) error = keepTemplated(set[key], name.c_str(), what);
                if (!error) error = fieldValue(w, c, i, object, set[key][name]);
            }
        }
        for (Object* child : object.children()) self(self, *child);
    };
    visit(visit, root);
    if (error) return error;
    if (!set.empty()) desc["set"] = std::move(set);
    out = std::move(desc);
    return std::nullopt;
}

// Names the prefab parameter through which a field can be set, or gives nullopt, in which case the
// caller writes an override. It also gives nullopt when prefabSource_ is not set or does not
// supply the prefab.
std::optional<std::string> SceneWriter::parameterGiving(const Json& instance, const std::string& pathInInstance,
                                                        const std::string& type, const std::string& field) const {
    const auto name = instance.find("prefab");
    if (!prefabSource_ || name == instance.end() || !name->is_string()) return std::nullopt;
    const std::optional<Json> prefab = prefabSource_(name->get<std::string>());
    if (!prefab) return std::nullopt;
    // If two lamps read one parameter for their color, the count below is 2 and recoloring one
    // lamp becomes an override; a new value under "with" would recolor both.
    auto param = fieldParameter(*prefab, pathInInstance, type, field);
    // Given to this field alone: a value other uses of the parameter also read stays an override.
    if (!param || parameterReads(*prefab, *param) != 1) return std::nullopt;
    return param;
}

// Follows a path of saved names, taking the first live child that matches at each step. "Body/Arm"
// is split at index 4 into "Body" and "Arm". An empty path gives the root, and a step without a
// match gives null.
const Object* SceneWriter::findBySavedNames(const Object& root, const std::string& path) const {
    const Object* current = &root;
    std::size_t start = 0;
    while (current != nullptr && start < path.size()) {
        const auto slash = path.find('/', start);
        const std::string step = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        start = slash == std::string::npos ? path.size() : slash + 1;
        const Object* next = nullptr;
        for (const Object* child : current->children())
            if (next == nullptr && child->alive() && savedName(*child) == step) next = child;
        current = next;
    }
    return current;
}

// --- what a prefab's parameters and repeats make -----------------------------------------

std::optional<std::string> SceneWriter::keepTemplated(const Json& desc, const char* key,
                                                      const std::string& what) const {
    // Asked before a key is overwritten or erased: nullopt means go ahead, a text means that the
    // prefab writes the value with a parameter, which a plain value would replace. Scenes, absent
    // keys and plain values pass.
    if (!prefab_ || !desc.is_object()) return std::nullopt;
    const auto raw = desc.find(key);
    if (raw == desc.end()) return std::nullopt;
    const TemplateUse use = templateUse(*raw);
    if (!use.any()) return std::nullopt;
    std::string written = raw->dump();
    if (written.size() > 60) written = written.substr(0, 57) + "...";
    return "the edit changed " + what + ", which the prefab file writes as " + written + ": " + editInstead(use);
}

// In a prefab, a live value passes through escapeTemplate before it is stored, because strings
// there can be read as parameters. Scene values stay as they are, and a failure leaves value
// unchanged.
std::optional<std::string> SceneWriter::asWritten(Json& value) const {
    if (!prefab_) return std::nullopt;
    Json escaped;
    if (auto error = escapeTemplate(value, escaped)) return error;
    value = std::move(escaped);
    return std::nullopt;
}

// Follows the rule of writeComponents: a component on an untouched object counts as unchanged
// unless it has HookPreview. Without type information just the enabled flag is compared.
bool SceneWriter::componentChanged(const Component& c, const ComponentState& cs, bool all) const {
    if (!all && (c.hooks() & HookPreview) == 0) return false;
    if (c.enabled() != cs.enabled) return true;
    const TypeInfo* type = c.typeInfo();
    if (type == nullptr) return false;
    for (std::size_t i = 0; i < type->fields.size(); ++i)
        if (type->fields[i].write(c) != cs.values[i]) return true;
    return false;
}

// Compares what parameters and repeats made with the baseline and refuses the first difference
// found. One entry of the file may stand for several live items, so a change to one of them has no
// place in it.
std::optional<std::string> SceneWriter::checkTemplateMade() const {
    auto refuse = [this](const std::string& change, int madeBy) {
        const TemplateEntry& t = templates_[static_cast<std::size_t>(madeBy)];
        return "the edit " + change + ", which " + t.what + " makes: " + editInstead(t.use);
    };
    for (const ObjectState& st : states_) {
        const bool objectMade = st.madeBy >= 0;
        if (objectMade && !st.object) return refuse("removed the object " + inQuotes(st.path), st.madeBy);
        for (const ComponentState& cs : st.components) {
            // A template-made object passes its madeBy on to all its components. On an ordinary
            // object each component has its own, and those below 0 are left to writeComponents.
            const int by = objectMade ? st.madeBy : cs.madeBy;
            if (by < 0) continue;
            if (!cs.component) return refuse("removed a component of " + inQuotes(st.path), by);
            if (componentChanged(*cs.component, cs, st.object && touched(*st.object)))
                return refuse("changed " + inQuotes(cs.component->typeName()) + " on " + inQuotes(st.path), by);
        }
        if (!objectMade) continue;
        const Object& o = *st.object;
        if (touched(o) && (o.name() != st.name || o.tag() != st.tag || o.activeSelf() != st.active ||
                           !nearlyEqual(o.localPosition(), st.position) ||
                           !sameRotation(o.localRotation(), st.rotation) || !nearlyEqual(o.localScale(), st.scale)))
            return refuse("changed the object " + inQuotes(st.path), st.madeBy);
        for (const auto& c : o.components()) {
            const bool known = std::any_of(st.components.begin(), st.components.end(),
                                           [&](const ComponentState& cs) { return cs.component.get() == c.get(); });
            if (c->alive() && !known && !fromScene(*c))
                return refuse("added a component to " + inQuotes(st.path), st.madeBy);
        }
        // A new child would have to be written under an object that has no entry of its own in the
        // file. Children made by the scene's calls are not new and pass.
        for (const Object* child : o.children())
            if (child->alive() && isNew(*child)) return refuse("made the object " + inQuotes(savedPath(*child)), st.madeBy);
    }
    return std::nullopt;
}

// Rebuilds a list of the file from the live items, in their live order. Take the file's [A, R, B,
// C], where R is a repeat of three, with B removed and N added at the end: the items carry entries
// 0, 1, 1, 1, 3 and none. The copies of R collapse into one, B is passed over and dropped, and the
// result is [A, R, C, N].
std::optional<std::string> SceneWriter::mergeList(const Json* raw, const std::vector<ListItem>& items,
                                                  const std::string& what, Json& out) const {
    // A whole list given by a parameter ("components": "$parts") is one item of the file.
    const bool whole = raw != nullptr && !raw->is_array();
    std::vector<const Json*> rawItems;
    if (whole) {
        rawItems.push_back(raw);
    } else if (raw != nullptr) {
        for (const Json& item : *raw) rawItems.push_back(&item);
    }
    Json list = Json::array();
    std::size_t next = 0;
    std::size_t last = kNoEntry;
    // Items of the file passed over are kept when a template made them (a
    // repeat that made nothing, too); an ordinary one passed over was removed.
    auto keepUntil = [&](std::size_t end) {
        for (; next < end && next < rawItems.size(); ++next)
            if (whole || isTemplateItem(*rawItems[next])) list.push_back(*rawItems[next]);
    };
    for (const ListItem& item : items) {
        if (item.entry == kNoEntry) {
            if (whole)
                return "the edit added to the " + what + ", which the prefab file gives as " + raw->dump() + ": " +
                       editInstead(templateUse(*raw));
            list.push_back(item.written);
            continue;
        }
        if (item.fromTemplate && item.entry == last) continue;  // the next copy of the same entry
        // With the file's [R, A] and the live order R, A, R, the second R arrives when next is
        // already 2, and a single entry cannot stand in both places.
        if (item.fromTemplate && item.entry < next)
            return "the edit moved apart the " + what + " that one entry of the prefab file makes";
        keepUntil(item.entry);
        list.push_back(item.fromTemplate ? *rawItems[item.entry] : item.written);
        // Ordinary items may be reordered. When [A, B] becomes B, A, next is 2 after B, and the
        // maximum keeps it there when A with entry 0 follows, so entries already dealt with are
        // not gone through again.
        next = std::max(next, item.entry + 1);
        last = item.entry;
    }
    // Picks up template entries that come after the last live item, such as a repeat over an empty
    // list at the end.
    keepUntil(rawItems.size());
    out = whole ? *raw : std::move(list);
    return std::nullopt;
}

}  // namespace engine
