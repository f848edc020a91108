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

constexpr std::size_t kLineWidth = 100;

bool nearlyEqual(glm::vec3 a, glm::vec3 b) {
    for (int i = 0; i < 3; ++i) {
        if (std::abs(a[i] - b[i]) > 1e-5f * std::max(1.0f, std::abs(a[i]))) return false;
    }
    return true;
}

bool sameRotation(glm::quat a, glm::quat b) { return std::abs(glm::dot(a, b)) >= 1.0f - 1e-7f; }

Json vectorJson(glm::vec3 v) { return Json::array({v.x, v.y, v.z}); }

Json eulerJson(glm::quat q) {
    // Degrees to 1e-4: what a designer would type, not the noise of a round trip.
    const glm::vec3 e = quatToEuler(q);
    auto round = [](float d) { return std::round(static_cast<double>(d) * 1e4) / 1e4; };
    return Json::array({round(e.x), round(e.y), round(e.z)});
}

/// A double that is exactly a 32-bit float becomes the shortest decimal that
/// reads back as that float: 0.95f is written "0.95", not "0.949999988079071".
double tidyNumber(double d) {
    const float f = static_cast<float>(d);
    if (!std::isfinite(d) || static_cast<double>(f) != d) return d;
    char text[32];
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(f));
        if (std::strtof(text, nullptr) == f) return std::strtod(text, nullptr);
    }
    return d;
}

Json tidy(const Json& j) {
    if (j.is_number_float()) {
        const double d = tidyNumber(j.get<double>());
        // A whole number reads back the same as an integer and reads better: 6, not 6.0.
        if (d == std::trunc(d) && std::abs(d) < 1e15) return static_cast<std::int64_t>(d);
        return d;
    }
    if (j.is_array()) {
        Json out = Json::array();
        for (const Json& item : j) out.push_back(tidy(item));
        return out;
    }
    if (j.is_object()) {
        Json out = Json::object();
        for (const auto& [key, value] : j.items()) out[key] = tidy(value);
        return out;
    }
    return j;
}

int keyRank(std::string_view key) {
    static constexpr std::array<std::string_view, 9> first = {
        "name", "type", "prefab", "tag", "active", "enabled", "position", "rotation", "scale"};
    static constexpr std::array<std::string_view, 4> last = {"set", "components", "children", "objects"};
    for (std::size_t i = 0; i < first.size(); ++i)
        if (first[i] == key) return static_cast<int>(i);
    for (std::size_t i = 0; i < last.size(); ++i)
        if (last[i] == key) return 100 + static_cast<int>(i);
    return 50;
}

std::vector<std::string> orderedKeys(const Json& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items()) keys.push_back(key);
    std::stable_sort(keys.begin(), keys.end(), [](const std::string& a, const std::string& b) {
        return keyRank(a) < keyRank(b);
    });
    return keys;
}

std::string inlineText(const Json& j) {
    if (j.is_object()) {
        std::string text = "{";
        for (const std::string& key : orderedKeys(j)) {
            if (text.size() > 1) text += ", ";
            text += Json(key).dump() + ": " + inlineText(j[key]);
        }
        return text + "}";
    }
    if (j.is_array()) {
        std::string text = "[";
        for (const Json& item : j) {
            if (text.size() > 1) text += ", ";
            text += inlineText(item);
        }
        return text + "]";
    }
    return j.dump();
}

void emit(const Json& j, std::size_t indent, std::size_t column, std::string& out) {
    const std::string text = inlineText(j);
    if (!j.is_structured() || j.empty() || column + text.size() <= kLineWidth) {
        out += text;
        return;
    }
    const std::string inner(indent + 4, ' ');
    if (j.is_object()) {
        out += "{\n";
        const auto keys = orderedKeys(j);
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const std::string prefix = inner + Json(keys[i]).dump() + ": ";
            out += prefix;
            emit(j[keys[i]], indent + 4, prefix.size(), out);
            out += i + 1 < keys.size() ? ",\n" : "\n";
        }
        out += std::string(indent, ' ') + "}";
        return;
    }
    out += "[\n";
    for (std::size_t i = 0; i < j.size(); ++i) {
        out += inner;
        emit(j[i], indent + 4, inner.size(), out);
        out += i + 1 < j.size() ? ",\n" : "\n";
    }
    out += std::string(indent, ' ') + "]";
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
    while (t != nullptr && std::find(up.begin(), up.end(), t) == up.end()) {
        down.push_back(nameOf(*t));
        t = t->parent();
    }
    std::string path;
    if (t != nullptr) {
        const auto ups = std::find(up.begin(), up.end(), t) - up.begin();
        path = ups == 0 ? "." : "..";
        for (std::ptrdiff_t i = 1; i < ups; ++i) path += "/..";
    }
    for (auto it = down.rbegin(); it != down.rend(); ++it) path += (path.empty() ? "" : "/") + *it;
    return path;
}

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

}  // namespace

/// What one write needs on hand: every live object by its path.
struct SceneWriter::Writing {
    std::map<std::string, const Object*> byPath;
};

SceneWriter::SceneWriter(const TypeRegistry& registry) : registry_(registry) {}

// --- remembering the document ------------------------------------------------------------

std::optional<std::string> SceneWriter::remember(const Json& document, bool prefab,
                                                 const std::vector<Object*>& roots) {
    prefab_ = prefab;
    states_.clear();
    byObject_.clear();
    document_ = document;
    if (prefab) {
        if (roots.size() != 1) return "a prefab file builds one object";
        return rememberObject(&document, *roots.front(), nullptr, "");
    }
    const auto objects = document.find("objects");
    if (objects == document.end() || !objects->is_array()) return "expected an \"objects\" array";
    if (roots.size() < objects->size()) return "the scene built fewer objects than the file holds";
    for (std::size_t i = 0; i < objects->size(); ++i) {
        if (auto error = rememberObject(&(*objects)[i], *roots[i], nullptr, "")) return error;
    }
    return std::nullopt;
}

std::optional<std::string> SceneWriter::rememberObject(const Json* desc, Object& live,
                                                       const Object* instanceRoot,
                                                       const std::string& pathInInstance) {
    ObjectState st;
    st.object = &live;
    st.name = live.name();
    st.tag = live.tag();
    st.active = live.activeSelf();
    st.position = live.localPosition();
    st.rotation = live.localRotation();
    st.scale = live.localScale();
    st.instanceRoot = instanceRoot;
    st.pathInInstance = pathInInstance;
    const bool inside = instanceRoot != nullptr;
    st.instance = !inside && desc != nullptr && desc->contains("prefab");
    if (desc != nullptr) st.desc = *desc;

    auto componentState = [](Component& c, const Json& entry) {
        ComponentState cs;
        cs.component = &c;
        cs.desc = entry;
        cs.enabled = c.enabled();
        if (const TypeInfo* type = c.typeInfo()) {
            for (const FieldInfo& f : type->fields) cs.values.push_back(f.write(c));
        }
        return cs;
    };

    std::vector<std::pair<const Json*, Object*>> children;
    if (inside || st.instance) {
        // The prefab file describes these: only their state is kept, to find overrides.
        for (const auto& c : live.components()) st.components.push_back(componentState(*c, Json()));
        const Object* root = inside ? instanceRoot : &live;
        for (Object* child : live.children()) {
            const std::string childPath =
                pathInInstance.empty() ? child->name() : pathInInstance + "/" + child->name();
            if (auto error = rememberObject(nullptr, *child, root, childPath)) return error;
        }
    } else {
        const std::string where = "object " + inQuotes(live.path());
        const auto comps = desc->find("components");
        const std::size_t k = comps != desc->end() ? comps->size() : 0;
        if (live.components().size() < k) return where + " has fewer components than the file names";
        for (std::size_t i = 0; i < k; ++i) {
            Component& c = *live.components()[i];
            const Json& entry = (*comps)[i];
            if (c.typeName() != entry.value("type", std::string()))
                return where + ": component " + std::to_string(i) + " is not the file's " +
                       inQuotes(entry.value("type", std::string()));
            st.components.push_back(componentState(c, entry));
        }
        const auto kids = desc->find("children");
        const std::size_t m = kids != desc->end() ? kids->size() : 0;
        if (live.childCount() < m) return where + " has fewer children than the file names";
        for (std::size_t i = 0; i < m; ++i) children.emplace_back(&(*kids)[i], live.child(i));
    }
    byObject_[&live] = states_.size();
    states_.push_back(std::move(st));
    for (const auto& [childSpec, child] : children) {
        if (auto error = rememberObject(childSpec, *child, nullptr, "")) return error;
    }
    return std::nullopt;
}

void SceneWriter::settle(const std::vector<Object*>& roots) {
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

void SceneWriter::touch(const Object& object) {
    touched_.emplace_back(const_cast<Object*>(&object));
}

const SceneWriter::ObjectState* SceneWriter::state(const Object& object) const {
    const auto it = byObject_.find(&object);
    if (it == byObject_.end()) return nullptr;
    const ObjectState& st = states_[it->second];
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

void SceneWriter::nameApart(const std::vector<Object*>& siblings, const std::string& parentPath) const {
    std::map<std::string, Ref<Object>>& given = namesGiven_[parentPath];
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
    Json desc = st != nullptr ? st->desc : Json::object();
    if (st == nullptr || touched(object)) {
        desc["name"] = object.name();
        if (st == nullptr ? !object.compareTag("Untagged") : object.tag() != st->tag) {
            if (object.compareTag("Untagged")) {
                desc.erase("tag");
            } else {
                desc["tag"] = object.tag();
            }
        }
        if (st == nullptr ? !object.activeSelf() : object.activeSelf() != st->active) {
            if (object.activeSelf()) {
                desc.erase("active");
            } else {
                desc["active"] = false;
            }
        }
        writeTransform(object, st, desc);
    }
    if (auto error = writeComponents(w, object, st, desc)) return error;
    Json children = Json::array();
    for (Object* child : object.children()) {
        std::optional<Json> entry;
        if (auto error = writeObject(w, *child, entry)) return error;
        if (entry) children.push_back(std::move(*entry));
    }
    if (children.empty()) {
        desc.erase("children");
    } else {
        desc["children"] = std::move(children);
    }
    out = std::move(desc);
    return std::nullopt;
}

void SceneWriter::writeTransform(const Object& object, const ObjectState* st, Json& desc) const {
    const glm::vec3 position = object.localPosition();
    if (st == nullptr || !nearlyEqual(position, st->position)) {
        if (position == glm::vec3(0.0f)) {
            desc.erase("position");
        } else {
            desc["position"] = vectorJson(position);
        }
    }
    const glm::quat rotation = object.localRotation();
    if (st == nullptr || !sameRotation(rotation, st->rotation)) {
        if (sameRotation(rotation, glm::quat(1.0f, 0.0f, 0.0f, 0.0f))) {
            desc.erase("rotation");
        } else {
            desc["rotation"] = eulerJson(rotation);
        }
    }
    const glm::vec3 scale = object.localScale();
    if (st == nullptr || !nearlyEqual(scale, st->scale)) {
        if (scale == glm::vec3(1.0f)) {
            desc.erase("scale");
        } else {
            desc["scale"] = vectorJson(scale);
        }
    }
}

std::optional<std::string> SceneWriter::writeComponents(Writing& w, Object& object,
                                                        const ObjectState* st, Json& desc) const {
    Json list = Json::array();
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
        const TypeInfo* type = c.typeInfo();
        if (type == nullptr)
            return "object " + inQuotes(object.path()) + ": a component of no registered class cannot be saved";
        Json entry;
        if (cs != nullptr) {
            entry = cs->desc;
            if (all || (c.hooks() & HookPreview) != 0) {
                for (std::size_t i = 0; i < type->fields.size(); ++i) {
                    if (type->fields[i].write(c) != cs->values[i])
                        entry[type->fields[i].name] = fieldValue(w, c, i, object);
                }
                if (c.enabled() != cs->enabled) {
                    if (c.enabled()) {
                        entry.erase("enabled");
                    } else {
                        entry["enabled"] = false;
                    }
                }
            }
        } else {
            entry = Json{{"type", type->name}};
            const auto fresh = registry_.create(type->name);
            for (std::size_t i = 0; i < type->fields.size(); ++i) {
                const FieldInfo& f = type->fields[i];
                if (!fresh || f.write(c) != f.write(*fresh)) entry[f.name] = fieldValue(w, c, i, object);
            }
            if (!c.enabled()) entry["enabled"] = false;
        }
        list.push_back(std::move(entry));
    }
    if (list.empty()) {
        desc.erase("components");
    } else {
        desc["components"] = std::move(list);
    }
    return std::nullopt;
}

Json SceneWriter::fieldValue(Writing& w, const Component& component, std::size_t field,
                             const Object& holder) const {
    const FieldInfo& f = component.typeInfo()->fields[field];
    Json value = f.write(component);
    const auto scratch = registry_.create(component.typeName());
    if (!scratch) return value;
    ReferenceProbe probe;
    (void)f.read(*scratch, value, probe);
    if (probe.paths.empty()) return value;
    // References are written with the names the file holds (the scene's own
    // calls may have renamed objects), and relative to their holder in a
    // prefab, which can be placed under any parent.
    auto nameOf = [this](const Object& o) { return savedName(o); };
    std::map<std::string, std::string> replacements;
    for (const std::string& path : probe.paths) {
        const auto it = w.byPath.find(path);
        if (it == w.byPath.end()) continue;
        const Object& target = *it->second;
        replacements[path] = prefab_ ? relativePath(holder, target, nameOf) : savedPath(target);
    }
    replaceStrings(value, replacements);
    return value;
}

std::string SceneWriter::savedName(const Object& object) const {
    const ObjectState* st = state(object);
    return st != nullptr && !touched(object) ? st->name : object.name();
}

std::string SceneWriter::savedPath(const Object& object) const {
    std::string path = savedName(object);
    for (const Object* p = object.parent(); p != nullptr; p = p->parent()) path = savedName(*p) + "/" + path;
    return path;
}

std::optional<std::string> SceneWriter::writeInstance(Writing& w, Object& root, const ObjectState& st,
                                                      Json& out) const {
    const std::string instanceName = inQuotes(root.path());
    auto refuse = [&](const std::string& what) {
        return "the edit " + what + " inside the prefab instance " + instanceName +
               ", which the scene cannot hold: edit the prefab file instead";
    };
    // Whatever the prefab made and the edit took away cannot be written as overrides.
    for (const ObjectState& inner : states_) {
        if (inner.instanceRoot != &root && &inner != &st) continue;
        if (!inner.object) return refuse("removed the object " + inQuotes(inner.pathInInstance));
        for (const ComponentState& cs : inner.components)
            if (!cs.component) return refuse("removed a component of " + inQuotes(inner.object->path()));
    }
    Json desc = st.desc;
    if (touched(root)) {
        if (root.name() != st.name) desc["name"] = root.name();
        writeTransform(root, &st, desc);
    }
    Json set = desc.contains("set") && desc["set"].is_object() ? desc["set"] : Json::object();

    std::optional<std::string> error;
    auto visit = [&](auto& self, Object& object) -> void {
        if (error) return;
        const ObjectState* inner = state(object);
        if (inner == nullptr) {
            if (!fromScene(object)) error = refuse("made the object " + inQuotes(object.path()));
            return;
        }
        const bool all = touched(object);
        if (&object != &root && all &&
            (!nearlyEqual(object.localPosition(), inner->position) ||
             !sameRotation(object.localRotation(), inner->rotation)))
            error = refuse("moved the object " + inQuotes(object.path()));
        for (const auto& owned : object.components()) {
            Component& c = *owned;
            if (error || !c.alive()) continue;
            const ComponentState* cs = nullptr;
            for (const ComponentState& candidate : inner->components)
                if (candidate.component.get() == &c) cs = &candidate;
            if (cs == nullptr) {
                if (!fromScene(c)) error = refuse("added a component to " + inQuotes(object.path()));
                continue;
            }
            if (!all && (c.hooks() & HookPreview) == 0) continue;
            const TypeInfo* type = c.typeInfo();
            if (type == nullptr) continue;
            for (std::size_t i = 0; i < type->fields.size() && !error; ++i) {
                if (type->fields[i].write(c) == cs->values[i]) continue;
                // The loader applies an override to the first object on the path
                // and the last component of the class: this one must be both.
                const Object* found = findBySavedNames(root, inner->pathInInstance);
                const Component* lastOfType = nullptr;
                for (const auto& other : object.components())
                    if (other->alive() && other->typeName() == c.typeName()) lastOfType = other.get();
                if (found != &object || lastOfType != &c) {
                    error = refuse("changed " + inQuotes(object.path()) + ", which an override cannot name,");
                    break;
                }
                const std::string key = inner->pathInInstance.empty()
                                            ? type->name
                                            : inner->pathInInstance + ":" + type->name;
                set[key][type->fields[i].name] = fieldValue(w, c, i, object);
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

// --- text ------------------------------------------------------------------------------------

std::string SceneWriter::format(const Json& document) {
    std::string text;
    emit(tidy(document), 0, 0, text);
    return text + "\n";
}

}  // namespace engine
