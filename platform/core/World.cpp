#include "platform/core/World.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/core/SceneLoader.h"
#include "platform/core/TypeRegistry.h"

namespace engine {

namespace {
// The accumulator is a sum of float frame times; without a tolerance a frame
// of exactly n steps could come out one tick short.
constexpr double kStepTolerance = 1e-7;
}  // namespace

World::World(const TypeRegistry& registry) : registry_(registry) {}

World::~World() {
    // Sequences first: their frames may hold references into behaviours.
    scheduler_.clear();
    // Later roots end first. release moves the objects to deadObjects_, and the clears below free
    // them after the roots have been released.
    for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) release(**it);
    roots_.clear();
    objects_.clear();
    deadObjects_.clear();
    deadComponents_.clear();
}

// --- objects ----------------------------------------------------------------------

void World::own(std::unique_ptr<Object> object) {
    object->attached_ = true;
    // slot_ is the object's index in objects_, which lets disown find it without a search; both
    // must change together.
    object->slot_ = objects_.size();
    objects_.push_back(std::move(object));
}

void World::disown(Object& object) {
    const std::size_t slot = object.slot_;
    deadObjects_.push_back(std::move(objects_[slot]));
    // The last object fills the gap, so removal takes constant time but order is not kept:
    // removing slot 1 of 5 moves the object from index 4 to 1. If the removed object is itself the
    // last, its slot is already empty and must not be dereferenced.
    if (slot + 1 != objects_.size()) {
        objects_[slot] = std::move(objects_.back());
        objects_[slot]->slot_ = slot;
    }
    objects_.pop_back();
}

void World::registerTicks(Component& component) {
    // A component that was not made by the registry gets its type info from its dynamic type; the
    // lookup gives nullptr for an unregistered class.
    if (component.typeInfo_ == nullptr)
        component.setTypeInfo(registry_.find(std::type_index(typeid(component))));
    // One component may go on several lists. There is no check for duplicates, so registering it
    // twice would make it tick twice.
    if (component.hooks_ & HookFrame) frameTicks_.push_back(&component);
    if (component.hooks_ & HookPhysicsTick) physicsTicks_.push_back(&component);
    if (component.hooks_ & HookLateFrame) lateTicks_.push_back(&component);
    if (component.hooks_ & HookPreview) previews_.push_back(&component);
}

void World::registerSubtree(Object& root) {
    for (const auto& c : root.components_) registerTicks(*c);
    for (Object* c : root.children_) registerSubtree(*c);
}

Object& World::createObject(std::string name, Object* parent) {
    auto owned = std::make_unique<Object>(*this, std::move(name));
    Object& object = *owned;
    own(std::move(owned));
    if (parent != nullptr) {
        parent->attachChild(&object);
    } else {
        roots_.push_back(&object);
    }
    object.refreshActiveInHierarchy(parent == nullptr || parent->activeInHierarchy());
    return object;
}

// Each watched object is noted at most once between two reads of its pose,
// so the list stays short while its service takes it; this bound only stops
// it growing when the service goes a long time without looking.
constexpr std::size_t kMaxPoseChanges = 1u << 16;

// Once 65536 notes are waiting, the next one discards them all and sets the flag; further notes
// are ignored until takePoseChanges resets it.
void World::notePoseChange(std::uint32_t tag) noexcept {
    if (poseChangesDropped_) return;
    if (poseChanges_.size() >= kMaxPoseChanges) {
        poseChanges_.clear();
        poseChangesDropped_ = true;
        return;
    }
    // push_back can throw when memory runs out, which would end the program in a noexcept
    // function, so that case is treated like a full list.
    try {
        poseChanges_.push_back(tag);
    } catch (...) {
        poseChanges_.clear();
        poseChangesDropped_ = true;
    }
}

// The swap hands the caller's old buffer back for reuse. A result of false comes with an empty
// list and means that notes were lost, so the caller cannot tell from it which poses changed.
bool World::takePoseChanges(std::vector<std::uint32_t>& out) {
    out.clear();
    out.swap(poseChanges_);
    const bool complete = !poseChangesDropped_;
    poseChangesDropped_ = false;
    return complete;
}

void World::componentAdded(Component& component) {
    Object& object = component.object();
    if (!object.attached_) return;  // a scene being built: the world registers it when adopted
    registerTicks(component);
    if (object.attached_ && object.activeInHierarchy()) {
        // Set before the call, so that an onCreate which leads back to awake does not get called a
        // second time. On an inactive object the creation call waits for awake.
        component.created_ = true;
        component.onCreate();
        queueStart(component);
    }
}

void World::objectActivated(Object& object) {
    awake(object);
}

void World::componentEnabled(Component& component) {
    // A component not yet created needs nothing here: awake queues its start after its creation
    // call.
    if (component.created_ && component.object().activeInHierarchy()) queueStart(component);
}

void World::awake(Object& object) {
    if (!object.alive() || !object.activeInHierarchy()) return;
    // Creation calls may change the hierarchy: walk a snapshot of each list.
    const std::vector<Component*> components = [&] {
        std::vector<Component*> list;
        for (const auto& c : object.components_) list.push_back(c.get());
        return list;
    }();
    for (Component* c : components) {
        // Checked again for each entry, since an earlier onCreate may have destroyed this
        // component or the object. The pointer itself is still valid, because ended components are
        // kept until collectGarbage.
        if (!c->alive() || c->destroyed_ || !object.alive()) continue;
        if (!c->created_) {
            c->created_ = true;
            c->onCreate();
        }
        // Also reached by components created earlier, so one that was deactivated before its start
        // is queued again.
        queueStart(*c);
    }
    // Copied after the creation calls, so children they attached are walked too.
    const std::vector<Object*> children = object.children_;
    for (Object* c : children)
        if (c->alive() && c->parent_ == &object) awake(*c);
}

void World::queueStart(Component& component) {
    // startQueued_ keeps a component from being listed twice. A disabled one is not queued;
    // componentEnabled does that later.
    if (component.started_ || component.startQueued_ || !component.enabled_) return;
    component.startQueued_ = true;
    pendingStarts_.push_back(&component);
}

void World::runStarts() {
    // A before-first-frame call may enable more components: run until none wait.
    while (!pendingStarts_.empty()) {
        std::vector<Component*> ready;
        // onStart may queue more components, so the loop walks a list of its own.
        ready.swap(pendingStarts_);
        for (Component* c : ready) {
            if (c->destroyed_) continue;
            // Cleared before the checks below: a component that is disabled or inactive by now is
            // dropped from this round and must be able to queue again.
            c->startQueued_ = false;
            if (c->started_ || !c->enabled_ || !c->object().activeInHierarchy()) continue;
            // Set before onStart, so that a component enabling itself there is not queued for a
            // second start.
            c->started_ = true;
            c->refreshTicks();
            c->onStart();
        }
    }
}

void World::destroy(Object& object) {
    if (!object.alive() || object.pendingDestroy_) return;
    // Keeps an object from being queued twice. Components have no such mark; destroyImmediate
    // passes over a repeated one.
    object.pendingDestroy_ = true;
    destroyAtEnd_.emplace_back(&object);
}

void World::destroy(Component& component) {
    if (!component.alive()) return;
    destroyComponentsAtEnd_.emplace_back(&component);
}

void World::endComponent(Component& component) {
    if (component.destroyed_) return;
    // Set first, so that an onDestroy which destroys its own component again returns at the check
    // above. A component that never had its creation call gets no onDestroy either.
    component.destroyed_ = true;
    component.refreshTicks();
    if (component.created_) component.onDestroy();
    component.endAll();
    component.markDead();
    hierarchyChanged();
    // The tick lists still hold raw pointers to this component; the flag makes collectGarbage
    // remove them before the memory goes.
    listsDirty_ = true;
}

void World::destroyImmediate(Component& component) {
    if (!component.alive() || component.destroyed_) return;
    endComponent(component);
    Object& object = component.object();
    for (auto& owned : object.components_) {
        if (owned.get() == &component) {
            // Ownership moves to the dead list instead of ending here, so a component may destroy
            // itself from one of its own methods.
            deadComponents_.push_back(std::move(owned));
            break;
        }
    }
    object.removeDeadComponents();
}

void World::release(Object& object) {
    // Every component of the subtree is told once, parents before children.
    for (const auto& c : object.components_) endComponent(*c);
    const std::vector<Object*> children = object.children_;
    for (Object* c : children) release(*c);
    object.markDead();
    // Freed at the end of the frame, so that code still on the stack (a
    // behaviour that destroyed its own object) may touch it safely.
    if (object.attached_) disown(object);
}

void World::destroyImmediate(Object& object) {
    if (!object.alive()) return;
    // Just the top object is unlinked from its parent; the objects below it are released together
    // with it.
    if (object.attached_) object.detachFromParent();
    release(object);
}

void World::dontDestroyOnLoad(Object& object) {
    // While editing no scene follows: the object stays where its file put it.
    if (object.parent() != nullptr && playing_) object.setParent(nullptr, true);
    // unloadScene checks this flag on roots alone, which is why a child is made a root first when
    // playing.
    object.persistent_ = true;
}

Object* World::find(std::string_view nameOrPath) const {
    // In a path the first part names a root and the rest is searched below it: "Level/Door/Handle"
    // looks for "Door/Handle" in each active root called "Level" until one has an active match.
    if (nameOrPath.find('/') != std::string_view::npos) {
        const auto slash = nameOrPath.find('/');
        for (Object* root : roots_) {
            if (root->name() != nameOrPath.substr(0, slash) || !root->activeInHierarchy()) continue;
            Object* found = root->find(nameOrPath.substr(slash + 1));
            if (found != nullptr && found->activeInHierarchy()) return found;
        }
        return nullptr;
    }
    // A stack gives back the last entry first, so roots and children are pushed in reverse to
    // visit them in hierarchy order, parents before children. An inactive object hides its whole
    // subtree.
    std::vector<Object*> stack(roots_.rbegin(), roots_.rend());
    while (!stack.empty()) {
        Object* o = stack.back();
        stack.pop_back();
        if (!o->alive() || !o->activeInHierarchy()) continue;
        if (o->name() == nameOrPath) return o;
        stack.insert(stack.end(), o->children_.rbegin(), o->children_.rend());
    }
    return nullptr;
}

std::vector<Object*> World::findAllWithTag(std::string_view tag) const {
    std::vector<Object*> found;
    std::vector<Object*> stack(roots_.rbegin(), roots_.rend());
    while (!stack.empty()) {
        Object* o = stack.back();
        stack.pop_back();
        if (!o->alive() || !o->activeInHierarchy()) continue;
        if (o->compareTag(tag)) found.push_back(o);
        stack.insert(stack.end(), o->children_.rbegin(), o->children_.rend());
    }
    return found;
}

Object* World::findWithTag(std::string_view tag) const {
    // The list is in hierarchy order, so its front is the topmost match.
    const auto all = findAllWithTag(tag);
    return all.empty() ? nullptr : all.front();
}

// --- the frame ----------------------------------------------------------------------

void World::editorRefresh() {
    // Nothing ticks while editing, so stopped waits would never leave their lists.
    scheduler_.pruneStopped();
    runStarts();
    debugDraw_.clear();
    // The size is read on each pass because a preview call may add components, which can also move
    // the vector's storage.
    for (std::size_t i = 0; i < previews_.size(); ++i) {
        Component* c = previews_[i];
        if (c == nullptr || c->destroyed_ || !c->object().activeInHierarchy()) continue;
        c->onDrawPreview(debugDraw_);
    }
    applyEndOfFrameDestroys();
    collectGarbage();
}

std::optional<std::string> World::editField(Component& component, std::string_view field,
                                            const nlohmann::json& value) {
    const TypeInfo* type = component.typeInfo();
    const FieldInfo* info = type ? type->field(field) : nullptr;
    if (info == nullptr) return "no field \"" + std::string(field) + "\" on this component";
    // Editing sets plain values; references are chosen in the scene file.
    class NoReferences final : public LoadContext {
    public:
        // Notes that the field asked for a reference and drops the request, so that the edit can
        // be refused below.
        void resolveLater(std::string, Assign) override { refused = true; }
        bool refused = false;
    } context;
    if (auto error = info->read(component, value, context)) return error;
    if (context.refused) return "references cannot be edited this way";
    component.onFieldsEdited();
    return std::nullopt;
}

void World::step(float realDeltaTime) {
    if (!playing_) {  // the game is not running: nothing ticks, previews are redrawn
        editorRefresh();
        return;
    }
    // A negative frame time becomes 0 and a long one is cut: with a maximum of 0.25, a pause of 2
    // s advances the game by 0.25 s at most.
    const float real = std::clamp(realDeltaTime, 0.0f, time_.maximumDeltaTime);
    time_.unscaledDeltaTime = real;
    time_.realTime += real;
    time_.deltaTime = real * time_.timeScale;
    time_.time += time_.deltaTime;
    // Comes before the first start calls, because sequences started there measure their waits from
    // this time.
    scheduler_.beginFrame(time_.time);

    input_.beginFrame(time_.realTime);
    mainThread_.drain();
    runStarts();

    physicsAccumulator_ += time_.deltaTime;
    // With a fixed step of 0.02, a frame of 0.05 runs two ticks and carries 0.01 over; another
    // 0.05 then makes 0.06 and runs three. The fixed step must be above zero, or the loop would
    // not end.
    while (physicsAccumulator_ + kStepTolerance >= time_.fixedDeltaTime) {
        physicsAccumulator_ -= time_.fixedDeltaTime;
        physicsTick();
    }
    // The tolerance can run a tick slightly early: 0.01999995 against a step of 0.02 leaves
    // -0.00000005, which is dropped here.
    if (physicsAccumulator_ < 0.0) physicsAccumulator_ = 0.0;

    // Components that became ready in the physics ticks get their start before the frame calls.
    runStarts();
    tick(frameTicks_, [](Component& c) { c.onFrame(); });
    scheduler_.resumeDue();
    runStarts();
    tick(lateTicks_, [](Component& c) { c.onLateFrame(); });
    if (render_) render_();
    scheduler_.resumeEndOfFrame();

    // Requested destroys act on the old scene before a load replaces it, and the garbage goes last
    // so that the objects of a replaced scene are freed in the same frame.
    applyEndOfFrameDestroys();
    performPendingLoad();
    collectGarbage();
    ++time_.frameCount;
}

void World::physicsTick() {
    time_.inPhysicsTick = true;
    const float frameDelta = time_.deltaTime;
    // Code called during the tick reads the fixed step as its delta time; the frame's own value is
    // put back at the end.
    time_.deltaTime = time_.fixedDeltaTime;
    runStarts();
    tick(physicsTicks_, [](Component& c) { c.onPhysicsTick(); });
    if (physicsStep_) physicsStep_(time_.fixedDeltaTime);
    scheduler_.resumeAfterPhysicsTick();
    time_.deltaTime = frameDelta;
    time_.inPhysicsTick = false;
}

template <class Call>
void World::tick(std::vector<Component*>& list, Call call) {
    // Components added during the tick are appended and have not started yet.
    // A component is read just before its call, so one switched off, destroyed
    // or deactivated by an earlier call of the same tick is skipped.
    // The components lie apart in memory: asking for one a few places ahead
    // hides most of the wait for each one's flag and table.
    const std::size_t count = list.size();
    // Walks by index up to the count taken before the loop, because a call may append to the list
    // and move its storage. Entries are not removed meanwhile: pruning waits for collectGarbage,
    // so the indexes hold.
    for (std::size_t i = 0; i < count; ++i) {
        if (i + 8 < count) __builtin_prefetch(list[i + 8]);
        Component* c = list[i];
        if (c->ticks_) call(*c);
    }
}

void World::applyEndOfFrameDestroys() {
    // Destroying may queue more (onDestroy destroying others): run until none wait.
    while (!destroyAtEnd_.empty() || !destroyComponentsAtEnd_.empty()) {
        // The queue is moved out first, since onDestroy may add to it while the loop runs; new
        // entries are handled in the next round.
        auto components = std::move(destroyComponentsAtEnd_);
        destroyComponentsAtEnd_.clear();
        for (auto& ref : components)
            if (Component* c = ref.get()) destroyImmediate(*c);
        auto objects = std::move(destroyAtEnd_);
        destroyAtEnd_.clear();
        for (auto& ref : objects)
            if (Object* o = ref.get()) destroyImmediate(*o);
    }
}

void World::collectGarbage() {
    // Pruning must come before the clears below, because it reads destroyed_ from components that
    // are still in memory. Frames in which nothing was destroyed skip the scan.
    if (listsDirty_) {
        auto prune = [](std::vector<Component*>& list) {
            list.erase(std::remove_if(list.begin(), list.end(),
                                      [](Component* c) { return c == nullptr || c->destroyed_; }),
                       list.end());
        };
        prune(frameTicks_);
        prune(physicsTicks_);
        prune(lateTicks_);
        prune(previews_);
        prune(pendingStarts_);
        listsDirty_ = false;
    }
    deadComponents_.clear();
    deadObjects_.clear();
}

// --- scenes -------------------------------------------------------------------------

void World::loadScene(int index) { pendingLoad_ = index; }

// Keeps the request alone, as a copy of the name; a later request replaces it. step opens the
// scene after the frame's calls are done.
void World::loadScene(std::string_view name) { pendingLoad_ = std::string(name); }

void World::performPendingLoad() {
    if (!pendingLoad_) return;
    const auto request = std::move(*pendingLoad_);
    // Emptied before the scene opens, so that a load requested by the new scene's creation calls
    // is kept for the next frame.
    pendingLoad_.reset();
    std::optional<std::string> error;
    if (const int* index = std::get_if<int>(&request)) {
        error = openScene(*index);
    } else {
        error = openScene(std::get<std::string>(request));
    }
    if (error) Log::error(*error);
}

std::optional<std::string> World::openScene(int index) {
    const SceneCatalog::Entry* entry = catalog_.at(index);
    if (entry == nullptr)
        return "no scene with index " + std::to_string(index) + " in the build (" +
               std::to_string(catalog_.size()) + " scenes)";
    return replaceScene(entry->path, index, entry->name);
}

std::optional<std::string> World::openScene(std::string_view name) {
    const int index = catalog_.indexOf(name);
    if (index < 0) return "no scene named \"" + std::string(name) + "\" in the build";
    return openScene(index);
}

std::optional<std::string> World::openSceneFile(const std::string& path) {
    // A scene opened by path has no catalog index, hence -1; the empty name makes replaceScene
    // take the one in the file.
    return replaceScene(path, -1, std::string());
}

std::optional<std::string> World::replaceScene(const std::string& path, int index,
                                               std::string name) {
    // Build the new scene completely before the old one goes: a refused file
    // leaves the running scene as it was.
    LoadedScene scene;
    SceneLoader loader(*this, catalog_.prefabFolder());
    loader.setCache(&sceneCache_);
    if (auto error = loader.loadFile(path, scene)) return error;
    unloadScene();
    // A scene counts its physics ticks from its own first frame, so what it
    // plays does not depend on where the scene before it left the tick cycle.
    physicsAccumulator_ = 0.0;
    activeSceneIndex_ = index;
    activeSceneName_ = name.empty() ? scene.name : std::move(name);
    adoptScene(scene);
    return std::nullopt;
}

void World::unloadScene() {
    // A copy, because onDestroy calls may change roots_ during the loop.
    const std::vector<Object*> roots = roots_;
    for (Object* root : roots)
        if (root->alive() && !root->persistent_) destroyImmediate(*root);
    destroyAtEnd_.clear();
    destroyComponentsAtEnd_.clear();
}

void World::adoptScene(LoadedScene& scene) {
    // Owning comes first: it marks the objects as attached, and componentAdded ignores components
    // added to unattached ones. The active state must also be set before awake, which skips
    // inactive objects.
    for (auto& owned : scene.objects) own(std::move(owned));
    for (Object* root : scene.roots) {
        roots_.push_back(root);
        root->refreshActiveInHierarchy(true);
    }
    // Register every component before any creation call, then make the calls.
    for (Object* root : scene.roots) registerSubtree(*root);
    for (Object* root : scene.roots) awake(*root);
}

std::optional<std::string> World::instantiate(const std::string& prefabPath, Object* parent,
                                              Object** created, bool alone) {
    LoadedScene scene;
    SceneLoader loader(*this, catalog_.prefabFolder());
    loader.setPrefabAlone(alone);
    loader.setOuterRoots(&roots_);
    loader.setCache(&sceneCache_);
    // A failed load returns before any of its objects are owned or linked, and leaves the caller's
    // created pointer untouched.
    if (auto error = loader.loadPrefab(prefabPath, scene)) return error;
    Object* root = scene.roots.front();
    for (auto& owned : scene.objects) own(std::move(owned));
    if (parent != nullptr) {
        parent->attachChild(root);
    } else {
        roots_.push_back(root);
    }
    // The parent decides here: below an inactive parent the new objects are registered, but their
    // creation calls wait until they are activated.
    root->refreshActiveInHierarchy(parent == nullptr || parent->activeInHierarchy());
    registerSubtree(*root);
    awake(*root);
    if (created != nullptr) *created = root;
    return std::nullopt;
}

}  // namespace engine
