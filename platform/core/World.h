#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/DebugDraw.h"
#include "platform/core/GameTime.h"
#include "platform/core/Input.h"
#include "platform/core/MainThreadQueue.h"
#include "platform/core/Object.h"
#include "platform/core/Random.h"
#include "platform/core/SceneCache.h"
#include "platform/core/SceneCatalog.h"
#include "platform/core/Scheduler.h"

namespace engine {

class TypeRegistry;
struct LoadedScene;

/// The running game: objects, lifecycle, the frame loop, scenes and services.
///
/// One frame, as step() runs it:
///   input sampled, posted main-thread work run, pending before-first-frame calls;
///   physics ticks from the accumulator (each: physics-tick calls, the physics
///   step with its trigger and collision entries, sequences waiting for the tick);
///   frame ticks; sequences and delayed calls that are due; late frame ticks;
///   render; end-of-frame sequences; end-of-frame destroys; a requested scene load.
/// Input is sampled before the physics ticks so that a physics tick sees the
/// touch state of its own frame.
class World {
public:
    explicit World(const TypeRegistry& registry);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // --- objects --------------------------------------------------------------
    /// A new live object (a root when parent is null), active.
    Object& createObject(std::string name, Object* parent = nullptr);
    /// Destroys at the end of the frame.
    void destroy(Object& object);
    void destroy(Component& component);
    /// Destroys at once: gone from its parent's child list before this returns.
    void destroyImmediate(Object& object);
    void destroyImmediate(Component& component);
    /// Keeps a root object (made a root if it is not) across scene loads; in
    /// a world that is not playing (editing) the object keeps its parent.
    void dontDestroyOnLoad(Object& object);

    [[nodiscard]] const std::vector<Object*>& roots() const noexcept { return roots_; }
    /// The first active object with this name, or the active object at this
    /// path ("a/b/c") when the text has a '/'.
    [[nodiscard]] Object* find(std::string_view nameOrPath) const;
    [[nodiscard]] Object* findWithTag(std::string_view tag) const;
    [[nodiscard]] std::vector<Object*> findAllWithTag(std::string_view tag) const;
    /// The first live component of a type on an active object.
    template <class T>
    [[nodiscard]] T* findComponent() const;
    /// Every live component of a type on active objects, in scene order.
    template <class T>
    [[nodiscard]] std::vector<T*> findComponents() const;
    [[nodiscard]] std::size_t objectCount() const noexcept { return objects_.size(); }

    // --- the frame --------------------------------------------------------------
    /// Runs one frame of realDeltaTime seconds (capped, then scaled).
    void step(float realDeltaTime);
    [[nodiscard]] GameTime& time() noexcept { return time_; }
    [[nodiscard]] const GameTime& time() const noexcept { return time_; }
    void setTimeScale(float scale) noexcept { time_.timeScale = scale < 0.0f ? 0.0f : scale; }
    [[nodiscard]] Input& input() noexcept { return input_; }
    [[nodiscard]] Random& random() noexcept { return random_; }
    [[nodiscard]] Scheduler& scheduler() noexcept { return scheduler_; }
    [[nodiscard]] MainThreadQueue& mainThread() noexcept { return mainThread_; }
    [[nodiscard]] const TypeRegistry& registry() const noexcept { return registry_; }

    /// Called once per physics tick with the fixed step, after the physics-tick
    /// calls; it integrates and dispatches trigger and collision entries.
    void setPhysicsStep(std::function<void(float)> step) { physicsStep_ = std::move(step); }
    /// Called once per frame after the late ticks.
    void setRender(std::function<void()> render) { render_ = std::move(render); }

    // --- editing ------------------------------------------------------------------
    /// False while the authoring tool edits the scene: no ticks run, behaviours
    /// get their creation, before-first-frame, field-edit, preview and
    /// destruction calls only.
    [[nodiscard]] bool isPlaying() const noexcept { return playing_; }
    void setPlaying(bool playing) noexcept { playing_ = playing; }
    /// Editing: runs pending before-first-frame calls and redraws every preview.
    void editorRefresh();
    /// Editing: sets a field by name from JSON and gives the behaviour its
    /// field-edit call. Returns an error message.
    std::optional<std::string> editField(Component& component, std::string_view field,
                                         const nlohmann::json& value);
    [[nodiscard]] const DebugDraw& debugDraw() const noexcept { return debugDraw_; }

    // --- scenes -----------------------------------------------------------------
    void setCatalog(SceneCatalog catalog) { catalog_ = std::move(catalog); }
    [[nodiscard]] const SceneCatalog& catalog() const noexcept { return catalog_; }
    /// Requests a load; it takes effect after the current frame.
    void loadScene(int index);
    void loadScene(std::string_view name);
    /// Loads at once (start-up, tests). Returns an error message; the current
    /// scene stays when the new one cannot be loaded.
    std::optional<std::string> openScene(int index);
    std::optional<std::string> openScene(std::string_view name);
    /// Loads a scene file that is not in the catalog, as scene index -1.
    std::optional<std::string> openSceneFile(const std::string& path);
    [[nodiscard]] int activeSceneIndex() const noexcept { return activeSceneIndex_; }
    [[nodiscard]] const std::string& activeSceneName() const noexcept { return activeSceneName_; }
    [[nodiscard]] bool loadPending() const noexcept { return pendingLoad_.has_value(); }
    /// Builds a prefab file's objects under parent (or as a root), live at once.
    /// `alone`: the prefab is opened by itself for editing (SceneLoader::setPrefabAlone).
    std::optional<std::string> instantiate(const std::string& prefabPath, Object* parent,
                                           Object** created = nullptr, bool alone = false);

    // --- services -------------------------------------------------------------
    /// Platform services (settings store, device, physics, SDKs) by type.
    /// The world does not own them.
    template <class S>
    void setService(S* service) {
        for (auto& [key, held] : services_) {
            if (key == typeKey<S>()) {
                held = service;
                return;
            }
        }
        services_.emplace_back(typeKey<S>(), service);
    }
    /// Behaviours ask for services every frame: a few entries, found by the
    /// class's address rather than by comparing type names.
    template <class S>
    [[nodiscard]] S* service() const noexcept {
        for (const auto& [key, held] : services_)
            if (key == typeKey<S>()) return static_cast<S*>(held);
        return nullptr;
    }

    // --- internals used by Object and Component -------------------------------
    void componentAdded(Component& component);
    void objectActivated(Object& object);
    void componentEnabled(Component& component);
    /// Counts changes of parents and of component lists (added, destroyed), so
    /// that what depends on them (a collider's body) can tell it is still valid.
    void hierarchyChanged() noexcept { ++hierarchyVersion_; }
    [[nodiscard]] std::uint64_t hierarchyVersion() const noexcept { return hierarchyVersion_; }
    /// Counts changes of objects' activeInHierarchy and of components' enabled
    /// flags, so that what follows them (a collider's shape) can tell when
    /// nothing of the kind happened.
    void activityChanged() noexcept { ++activityVersion_; }
    [[nodiscard]] std::uint64_t activityVersion() const noexcept { return activityVersion_; }
    /// Counts the changes of activeInHierarchy of objects holding a component whose class
    /// watches activity (HookActivityWatched): what searches for such components (the main
    /// camera) depends on, while other objects (a runner's dust) come and go every few frames.
    void watchedActivityChanged() noexcept { ++watchedActivityVersion_; }
    [[nodiscard]] std::uint64_t watchedActivityVersion() const noexcept { return watchedActivityVersion_; }
    /// Notes the tag of a watched object whose world pose went stale.
    void notePoseChange(std::uint32_t tag) noexcept;
    /// Moves the tags noted since the last call into `out` (duplicates
    /// possible). False when so many piled up, nobody having taken them, that
    /// they were dropped: then any watched pose may have changed.
    [[nodiscard]] bool takePoseChanges(std::vector<std::uint32_t>& out);

private:
    friend class Object;

    void runStarts();
    void physicsTick();
    template <class Call>
    void tick(std::vector<Component*>& list, Call call);
    void awake(Object& object);
    void queueStart(Component& component);
    void endComponent(Component& component);
    void own(std::unique_ptr<Object> object);
    void disown(Object& object);
    void registerTicks(Component& component);
    void registerSubtree(Object& root);
    void applyEndOfFrameDestroys();
    void collectGarbage();
    void adoptScene(LoadedScene& scene);
    std::optional<std::string> replaceScene(const std::string& path, int index, std::string name);
    void unloadScene();
    void performPendingLoad();
    void release(Object& object);

    const TypeRegistry& registry_;
    GameTime time_;
    Input input_;
    Random random_;
    Scheduler scheduler_;
    MainThreadQueue mainThread_;
    SceneCatalog catalog_;
    SceneCache sceneCache_;  ///< scene and prefab files between loads
    std::function<void(float)> physicsStep_;
    std::function<void()> render_;
    std::vector<std::pair<const void*, void*>> services_;

    std::vector<std::unique_ptr<Object>> objects_;
    std::vector<Object*> roots_;
    std::vector<Component*> frameTicks_;
    std::vector<Component*> physicsTicks_;
    std::vector<Component*> lateTicks_;
    std::vector<Component*> previews_;
    std::vector<Component*> pendingStarts_;
    std::vector<Ref<Object>> destroyAtEnd_;
    std::vector<Ref<Component>> destroyComponentsAtEnd_;
    std::vector<std::unique_ptr<Object>> deadObjects_;
    std::vector<std::unique_ptr<Component>> deadComponents_;
    bool listsDirty_ = false;
    std::uint64_t hierarchyVersion_ = 1;
    std::uint64_t activityVersion_ = 0;
    std::uint64_t watchedActivityVersion_ = 0;
    std::vector<std::uint32_t> poseChanges_;
    bool poseChangesDropped_ = false;
    double physicsAccumulator_ = 0.0;
    bool playing_ = true;
    DebugDraw debugDraw_;

    int activeSceneIndex_ = -1;
    std::string activeSceneName_;
    std::optional<std::variant<int, std::string>> pendingLoad_;
};

template <class T>
T* World::findComponent() const {
    for (Object* root : roots_) {
        if (T* found = root->getComponentInChildren<T>()) return found;
    }
    return nullptr;
}

template <class T>
std::vector<T*> World::findComponents() const {
    std::vector<T*> found;
    std::vector<Object*> stack(roots_.rbegin(), roots_.rend());
    while (!stack.empty()) {
        Object* o = stack.back();
        stack.pop_back();
        if (!o->alive() || !o->activeInHierarchy()) continue;
        for (T* c : o->getComponents<T>()) found.push_back(c);
        stack.insert(stack.end(), o->children().rbegin(), o->children().rend());
    }
    return found;
}

}  // namespace engine
