/*
 * Loads a scene or prefab into a World that is not playing, runs text commands on its objects and
 * turns the result back into JSON. open builds the world and gives the parsed document to writer_,
 * whose saved names then serve for looking objects up and for reporting them. run finds its target
 * by path, applies one command and, when that succeeds, ends in refresh, which redraws and fills
 * made_. write has a loader read the new document before handing it out, and save goes through
 * write. open must come first: without a world, run and write return an error.
 */
#include "platform/editor/EditSession.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "platform/core/Component.h"
#include "platform/core/JsonText.h"
#include "platform/core/Object.h"
#include "platform/core/SceneCatalog.h"
#include "platform/core/SceneLoader.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/editor/SceneText.h"

namespace engine {

namespace {

std::string inQuotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Keeps empty parts, so "1,,2" gives "1", "" and "2", and an empty text gives one empty part. The
// result therefore has at least one element, which editField relies on when it takes
// pointer.front().
std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const auto at = text.find(separator, start);
        parts.emplace_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) return parts;
        start = at + 1;
    }
}

std::optional<glm::vec3> parseVector(const std::string& text) {
    const auto parts = split(text, ',');
    if (parts.size() != 3) return std::nullopt;
    glm::vec3 v;
    for (int i = 0; i < 3; ++i) {
        const std::string& part = parts[static_cast<std::size_t>(i)];
        char* end = nullptr;
        // strtof sets errno on a range error but does not clear it on success, so a value left by
        // an earlier call would make a good number look bad.
        errno = 0;
        const float value = std::strtof(part.c_str(), &end);
        // The whole part must be consumed: "2x" stops at the x and is refused. "1e50" is refused
        // through errno, while "inf" and "nan" parse without error and are caught by isfinite.
        if (part.empty() || end != part.c_str() + part.size() || errno != 0 || !std::isfinite(value))
            return std::nullopt;
        v[i] = value;
    }
    return v;
}

// Compares the writer's saved names, not the live ones, and skips dead objects. When several
// match, the first in the list wins.
Object* findAmong(const std::vector<Object*>& candidates, const std::string& name, const SceneWriter& writer) {
    for (Object* o : candidates)
        if (o->alive() && writer.savedName(*o) == name) return o;
    return nullptr;
}

/// Resolves references of a field edit at once, against the live scene.
class LiveReferences final : public LoadContext {
public:
    // Holds references only, so the session, writer and holder must outlive it. editField makes a
    // new one for each read, because an error, once set, stays.
    LiveReferences(const EditSession& session, const SceneWriter& writer, Object& holder)
        : session_(session), writer_(writer), holder_(holder) {}

    void resolveLater(std::string path, Assign assign) override {
        // The first error is kept; later references of the same read are neither resolved nor
        // assigned.
        if (error) return;
        Object* target = resolve(path);
        if (target == nullptr) {
            error = "no object at " + inQuotes(path);
            return;
        }
        // The assignment can itself refuse the target it is given, and its message is then
        // reported like a failed lookup.
        if (auto refused = assign(*target)) error = *refused;
    }
    std::optional<std::string> error;

private:
    // A path beginning with a "." or ".." step walks from the holder; any other goes through
    // EditSession::find from the roots. "../NodeParent" steps to the holder's parent, then to its
    // child NodeParent. Going above a root yields nullptr.
    Object* resolve(const std::string& path) const {
        const SceneWriter& writer = writer_;
        const bool relative = path == "." || path == ".." || path.starts_with("./") || path.starts_with("../");
        if (!relative) return session_.find(path);
        Object* current = &holder_;
        for (const std::string& step : split(path, '/')) {
            if (current == nullptr) return nullptr;
            if (step == ".") continue;
            current = step == ".." ? current->parent() : findAmong(current->children(), step, writer);
        }
        return current;
    }

    const EditSession& session_;
    const SceneWriter& writer_;
    Object& holder_;
};

/// The part of a JSON value a pointer ("/2/Speed") names, or nullptr.
Json* partAt(Json& value, const std::vector<std::string>& steps) {
    Json* current = &value;
    for (const std::string& step : steps) {
        if (current->is_object()) {
            // Looks up with find because operator[] would add a missing key, and a mistyped path
            // would then count as a new member.
            const auto it = current->find(step);
            if (it == current->end()) return nullptr;
            current = &*it;
        } else if (current->is_array()) {
            char* end = nullptr;
            const unsigned long index = std::strtoul(step.c_str(), &end, 10);
            // Rejects an index that is empty, has trailing characters or lies past the end. With
            // three items "2" is the last one accepted, and "2x" fails because parsing stops at
            // the x.
            if (step.empty() || end != step.c_str() + step.size() || index >= current->size()) return nullptr;
            current = &(*current)[index];
        } else {
            return nullptr;
        }
    }
    return current;
}

}  // namespace

EditSession::EditSession(const TypeRegistry& registry) : registry_(registry), writer_(registry) {
    // The lambda reads prefabFolder_ when it is called, so it follows the folder given to the
    // latest open. It captures this, which stays valid because the session cannot be copied and
    // owns the writer. The parse message is dropped: the writer sees only a document or nothing.
    writer_.setPrefabSource([this](const std::string& name) -> std::optional<Json> {
        std::string ignored;
        return parseJson(readTextFile(joinPath(prefabFolder_, name + ".json")).value_or(""), ignored);
    });
}

// Defined here because the header only forward-declares World and JsonForm, and unique_ptr needs
// the complete types to delete them.
EditSession::~EditSession() = default;

std::optional<std::string> EditSession::open(const std::string& file, const std::string& prefabFolder) {
    const auto text = readTextFile(file);
    if (!text) return file + ": cannot read the file";
    std::string parseError;
    const auto document = parseJson(*text, parseError);
    if (!document) return file + ": " + parseError;
    if (!document->is_object()) return file + ": expected a JSON object";
    // Up to this point only locals were set, so a file that cannot be read, is not JSON or is not
    // an object leaves the earlier session as it was.
    form_ = std::make_unique<JsonForm>(JsonForm::of(*text).value_or(JsonForm()));
    // The missing "objects" key alone marks a prefab; loaderRefusal applies the same test to the
    // document being saved.
    const bool prefab = !document->contains("objects");

    file_ = file;
    prefabFolder_ = prefabFolder;
    world_ = std::make_unique<World>(registry_);
    world_->setPlaying(false);
    SceneCatalog catalog;
    catalog.setPrefabFolder(prefabFolder);
    world_->setCatalog(std::move(catalog));
    // Comes before the file is loaded, so that behaviours created by the load already find what
    // setUp_ provides.
    if (setUp_) setUp_(*world_);
    Object* prefabRoot = nullptr;
    const auto error = prefab ? world_->instantiate(file, nullptr, &prefabRoot, true) : world_->openSceneFile(file);
    if (error) return error;
    // A prefab's behaviours may make objects of their own as they are created: the file holds its root only.
    const std::vector<Object*> fileRoots = prefab ? std::vector<Object*>{prefabRoot} : world_->roots();
    if (auto mapError = writer_.remember(*document, prefab, fileRoots)) return file + ": " + *mapError;
    world_->time().deltaTime = 0.0f;
    world_->editorRefresh();
    writer_.settle(world_->roots());
    // Records every live object in known_, so that none of those present after loading is reported
    // as made by the first command. The list this call may fill is then cleared.
    refresh();
    made_.clear();
    return std::nullopt;
}

void EditSession::setTimeStep(float seconds) { timeStep_ = seconds; }

Object* EditSession::find(const std::string& path) const {
    // An empty path is refused here because split would turn it into one empty step and search the
    // roots for an empty name.
    if (!world_ || path.empty()) return nullptr;
    Object* current = nullptr;
    for (const std::string& step : split(path, '/')) {
        // By the names of the file, which the scene's own calls may have changed.
        current = findAmong(current == nullptr ? world_->roots() : current->children(), step, writer_);
        if (current == nullptr) return nullptr;
    }
    return current;
}

std::optional<std::string> EditSession::run(const std::string& objectPath, const std::string& command) {
    if (!world_) return "no file is open";
    Object* target = find(objectPath);
    if (target == nullptr) return "no object at " + inQuotes(objectPath);
    writer_.touch(*target);
    // The step applies only while the command runs. It returns to zero before both the error
    // return and refresh, so the redraw does not advance anything by it.
    world_->time().deltaTime = timeStep_;
    std::optional<std::string> error;
    // Only the first '=' separates key from value, so "Label.text=a=b" sets the text "a=b". A
    // command without one names an operation.
    const auto equals = command.find('=');
    if (equals == std::string::npos) {
        error = callOperation(*target, command);
    } else {
        const std::string key = command.substr(0, equals);
        const std::string value = command.substr(equals + 1);
        if (key == "position" || key == "rotation") {
            error = setTransform(*target, key, value);
        } else if (key == "create") {
            // A slash separates steps in find, so an object with one in its name could not be
            // reached by path.
            if (value.empty() || value.find('/') != std::string::npos) {
                error = "create takes a plain object name";
            } else {
                world_->createObject(value, target);
            }
        } else {
            error = editField(*target, key, value);
        }
    }
    world_->time().deltaTime = 0.0f;
    if (error) return error;
    refresh();
    return std::nullopt;
}

// Calls the operation on every live component that has it in a form without argument, and fails
// only when there is none.
std::optional<std::string> EditSession::callOperation(Object& target, const std::string& name) {
    // Collected first: an operation may destroy its own object and components.
    std::vector<Ref<Component>> takers;
    for (const auto& c : target.components()) {
        const TypeInfo* type = c->typeInfo();
        const OperationInfo* op = type != nullptr ? type->operation(name) : nullptr;
        if (c->alive() && op != nullptr && op->arg == ArgKind::None) takers.emplace_back(c.get());
    }
    if (takers.empty())
        return "no behaviour of " + inQuotes(writer_.savedPath(target)) + " has an operation " + inQuotes(name) +
               " without argument";
    for (const auto& c : takers)
        if (c) c->callOperation(name);
    return std::nullopt;
}

// Splits the key at its first dot, then the rest at slashes: "Path.nodes/2/x" means component
// Path, field nodes, and the steps "2" and "x" inside its value. The new value is tried on a
// scratch component, then read into the real one, validated there, and put back if validation
// finds a new fault.
std::optional<std::string> EditSession::editField(Object& target, const std::string& key,
                                                  const std::string& value) {
    const auto dot = key.find('.');
    if (dot == std::string::npos) return "a field edit is Class.field=VALUE, got " + inQuotes(key);
    const std::string typeName = key.substr(0, dot);
    std::vector<std::string> pointer = split(key.substr(dot + 1), '/');
    const std::string fieldName = pointer.front();
    pointer.erase(pointer.begin());

    Component* component = nullptr;
    for (const auto& c : target.components())
        if (c->alive() && c->typeName() == typeName && component == nullptr) component = c.get();
    if (component == nullptr) return inQuotes(writer_.savedPath(target)) + " has no component " + inQuotes(typeName);
    const FieldInfo* field = component->typeInfo()->field(fieldName);
    if (field == nullptr) return "no field " + inQuotes(fieldName) + " on " + inQuotes(typeName);

    std::string ignored;
    // So 3 arrives as a number, while a bare word or an object path arrives as a string without
    // needing quotes.
    Json given = parseJson(value, ignored).value_or(Json(value));  // not JSON: the text itself
    Json next = given;
    if (!pointer.empty()) {
        // A field is read as a whole, so editing a part starts from the current value, replaces
        // that part and reads everything back.
        next = field->write(*component);
        Json* part = partAt(next, pointer);
        if (part == nullptr) return "no part " + inQuotes(key.substr(dot + 1)) + " in the field's value";
        *part = given;
    }
    // Read into a scratch copy first, so that a refused value changes nothing.
    const auto scratch = registry_.create(typeName);
    if (scratch) {
        LiveReferences check(*this, writer_, target);
        if (auto error = field->read(*scratch, next, check)) return inQuotes(key) + ": " + *error;
        if (check.error) return inQuotes(key) + ": " + *check.error;
    }
    // Both are taken before the real component is touched: the value for undoing a refused edit,
    // the fault for telling old problems from new ones.
    const Json before = field->write(*component);
    const auto faultBefore = component->validate();
    LiveReferences references(*this, writer_, target);
    if (auto error = field->read(*component, next, references)) return inQuotes(key) + ": " + *error;
    if (references.error) return inQuotes(key) + ": " + *references.error;
    // What the loader would refuse of the whole component (a value out of
    // range, fields that do not fit together) is refused here in its words.
    // A prefab opened by itself may hold a component that its instances
    // complete: a fault that was there before the edit is not the edit's.
    auto invalid = component->validate();
    // Field and message must both match; a fault that changes its wording because of the edit
    // counts as new.
    if (invalid && faultBefore && invalid->field == faultBefore->field && invalid->message == faultBefore->message)
        invalid.reset();
    if (invalid) {
        LiveReferences restore(*this, writer_, target);
        static_cast<void>(field->read(*component, before, restore));
        return file_ + ": object " + inQuotes(writer_.savedPath(target)) + ", component " + inQuotes(typeName) + ", field " +
               inQuotes(invalid->field) + ": " + invalid->message;
    }
    // Reached only once the value is accepted, so behaviours are not notified of one that gets
    // rolled back.
    component->onFieldsEdited();
    return std::nullopt;
}

std::optional<std::string> EditSession::setTransform(Object& target, const std::string& key,
                                                     const std::string& value) {
    const auto v = parseVector(value);
    if (!v) return key + " takes three numbers X,Y,Z, got " + inQuotes(value);
    if (key == "position") {
        target.setPosition(*v);
    } else {
        // run passes only "position" or "rotation", so this branch is the rotation.
        target.setEulerAngles(*v);
    }
    return std::nullopt;
}

void EditSession::refresh() {
    world_->editorRefresh();
    // Must precede the walk below, which stores saved paths in made_.
    writer_.nameNewObjectsApart(world_->roots());
    made_.clear();
    // Pushing in reverse makes the stack pop siblings in their own order, each parent before its
    // children. With roots A and B, and C and D under A, the visit runs A, C, D, B.
    std::vector<Object*> stack(world_->roots().rbegin(), world_->roots().rend());
    while (!stack.empty()) {
        Object* o = stack.back();
        stack.pop_back();
        if (!o->alive()) continue;
        // The insert comes first in the condition so that objects from the file are recorded too;
        // only one seen for the first time and new to the writer is listed.
        if (known_.insert(o->liveness().get()).second && writer_.isNew(*o)) made_.push_back(writer_.savedPath(*o));
        stack.insert(stack.end(), o->children().rbegin(), o->children().rend());
    }
}

// out is assigned only after both the writer and the loader accept, so a failure leaves the
// caller's value untouched.
std::optional<std::string> EditSession::write(Json& out) const {
    if (!world_) return "no file is open";
    Json document;
    if (auto error = writer_.write(world_->roots(), document)) return error;
    if (auto refused = loaderRefusal(document)) return refused;
    out = std::move(document);
    return std::nullopt;
}

std::optional<std::string> EditSession::loaderRefusal(const Json& document) const {
    // The document is read back as the game would read the file, in a world of its own.
    World scratch(registry_);
    scratch.setPlaying(false);
    SceneLoader loader(scratch, prefabFolder_);
    const bool prefab = !document.contains("objects");
    loader.setPrefabAlone(prefab);
    LoadedScene loaded;
    return prefab ? loader.loadPrefabText(document.dump(), file_, loaded) : loader.loadText(document.dump(), file_, loaded);
}

std::optional<std::string> EditSession::save(const std::string& file) const {
    Json document;
    // Comes before the stream is opened, because opening truncates: a refused document leaves the
    // existing file intact.
    if (auto error = write(document)) return error;
    std::ofstream stream(file, std::ios::binary | std::ios::trunc);
    if (!stream) return file + ": cannot write the file";
    stream << sceneText(document, form_.get());
    // Buffered text may reach the disk only on close, so the stream is tested after it to catch a
    // late write failure.
    stream.close();
    if (!stream) return file + ": cannot write the file";
    return std::nullopt;
}

}  // namespace engine
