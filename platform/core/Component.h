#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/GameTime.h"
#include "platform/core/Ref.h"
#include "platform/core/Sequence.h"

namespace engine {

class Object;
class World;
class Collider;
class DebugDraw;
class TypeInfo;
class Input;
class Random;
class ChildMaking;
struct OperationArg;

/// The identity of a component class: one address per class, the same in
/// every translation unit. Comparing it is how a typed lookup tells a
/// component's exact class without a dynamic_cast.
template <class T>
inline constexpr char typeKeyOf = 0;
template <class T>
[[nodiscard]] constexpr const void* typeKey() noexcept {
    return &typeKeyOf<T>;
}

/// Which engine calls a component class overrides; the world keeps per-hook
/// lists so that nothing is called for components that have no such hook.
enum Hook : std::uint32_t {
    HookFrame = 1u << 0,
    HookPhysicsTick = 1u << 1,
    HookLateFrame = 1u << 2,
    HookPreview = 1u << 3,
    HookTrigger = 1u << 4,
    HookCollision = 1u << 5,
    /// Not a call: the class declares `static constexpr bool kActivityWatched = true`, and
    /// the world counts the activity changes of the objects that hold one apart from the
    /// others (World::watchedActivityVersion).
    HookActivityWatched = 1u << 6,
};

/// A field of a component that failed validation after loading.
struct FieldError {
    std::string field;
    std::string message;
};

/// Base of every behaviour and platform component attached to a scene object.
///
/// Call order, per component: onCreate once when its object is first active
/// in the scene (also while the component is disabled); onStart once, when it
/// is enabled and its object active, before its first tick; then the ticks;
/// onDestroy when it or its object is destroyed.
class Component : public Living {
public:
    Component() = default;
    ~Component() override;

    // --- engine calls (override what the behaviour needs) ---------------------
    /// Creation call.
    virtual void onCreate() {}
    /// Before-first-frame call.
    virtual void onStart() {}
    /// Frame tick.
    virtual void onFrame() {}
    /// Physics tick (fixed step).
    virtual void onPhysicsTick() {}
    /// Late frame tick.
    virtual void onLateFrame() {}
    /// Another collider entered a trigger of this object, or this object's
    /// collider entered another's trigger.
    virtual void onTriggerEnter(Collider& /*other*/) {}
    /// A solid contact began with another collider.
    virtual void onCollisionEnter(Collider& /*other*/) {}
    virtual void onDestroy() {}
    /// Editing only: a field was changed by the authoring tool.
    virtual void onFieldsEdited() {}
    /// Editing only: draw the behaviour's preview (lines and cubes).
    virtual void onDrawPreview(DebugDraw& /*draw*/) {}
    /// Load time, once the file's references are resolved and before any
    /// prepare(): the scene's roots, for a component that finds objects by
    /// name or sets its own object's place among them (a placement along a
    /// course). Components are called parents first, so an object placed here
    /// sees its parent already placed. An error refuses the scene.
    [[nodiscard]] virtual std::optional<FieldError> bindScene(const std::vector<Object*>& /*roots*/) {
        return std::nullopt;
    }
    /// Load time, once the file's references are resolved and before any
    /// validate(): completes the object's data from this component's fields
    /// (e.g. another component's values derived from them); an error refuses
    /// the scene.
    [[nodiscard]] virtual std::optional<FieldError> prepare() { return std::nullopt; }
    /// Load time, once this component's object is read (its components and
    /// children; a prefab instance's root with the instance's name and
    /// "with", before its "set", which may reach what is made here), before
    /// references are resolved: makes the objects under it that its fields
    /// describe (e.g. one runner per place of a field), through `making`.
    /// An error refuses the scene.
    [[nodiscard]] virtual std::optional<FieldError> makeChildren(ChildMaking& /*making*/) { return std::nullopt; }
    /// Checks the loaded field values; an error refuses the scene.
    [[nodiscard]] virtual std::optional<FieldError> validate() const { return std::nullopt; }

    // --- state ---------------------------------------------------------------
    [[nodiscard]] Object& object() const noexcept { return *object_; }
    [[nodiscard]] World& world() const noexcept;
    [[nodiscard]] bool enabled() const noexcept { return enabled_; }
    void setEnabled(bool enabled);
    [[nodiscard]] bool isActiveAndEnabled() const noexcept {
        return enabled_ && alive() && objectActive_;
    }
    [[nodiscard]] bool created() const noexcept { return created_; }
    [[nodiscard]] bool started() const noexcept { return started_; }
    [[nodiscard]] const TypeInfo* typeInfo() const noexcept { return typeInfo_; }
    /// The registered type name, or an empty string for unregistered ones.
    [[nodiscard]] std::string_view typeName() const noexcept;

    // --- conveniences that behaviours use all the time -----------------------
    [[nodiscard]] const GameTime& time() const noexcept { return *clock_; }
    [[nodiscard]] float deltaTime() const noexcept { return clock_->deltaTime; }
    [[nodiscard]] Input& input() const noexcept;
    [[nodiscard]] Random& random() const noexcept;

    // --- sequences and delayed calls ------------------------------------------
    /// Starts a sequence: it runs at once up to its first wait, and is owned by
    /// this component (it ends when the component or its object is destroyed).
    void startSequence(Sequence sequence);
    /// Stops every sequence of this component (delayed calls are kept).
    void stopAllSequences();
    /// Calls the named operation of this component after a delay of game time.
    void invoke(std::string_view operation, float delaySeconds);
    /// Cancels this component's pending delayed calls.
    void cancelInvoke();
    /// Calls a registered operation of this component by name; false when the
    /// component's type has no such operation or the argument does not fit.
    bool callOperation(std::string_view operation, const OperationArg& arg);
    bool callOperation(std::string_view operation);

    // --- world internals ------------------------------------------------------
    [[nodiscard]] std::uint32_t hooks() const noexcept { return hooks_; }
    void setHooks(std::uint32_t hooks) noexcept { hooks_ = hooks; }
    void setTypeInfo(const TypeInfo* info) noexcept;
    /// The key of the component's exact class, or nullptr when not known (a
    /// component made elsewhere and not registered).
    [[nodiscard]] const void* typeKey() const noexcept { return typeKey_; }
    void setTypeKey(const void* key) noexcept { typeKey_ = key; }

    /// The component as a T, or nullptr: the exact class by its key, and a
    /// dynamic_cast only where a subclass of T could be behind another key.
    template <class T>
    [[nodiscard]] T* as() noexcept {
        if (typeKey_ == engine::typeKey<std::remove_cv_t<T>>()) return static_cast<T*>(this);
        if constexpr (std::is_final_v<T>) {
            if (typeKey_ != nullptr) return nullptr;
        }
        return dynamic_cast<T*>(this);
    }

private:
    friend class World;
    friend class Object;
    friend class Scheduler;
    friend class SceneLoader;

    void endAll();
    /// Keeps `ticks_` equal to what the ticks ask of a component; called
    /// wherever one of its parts changes.
    void refreshTicks() noexcept { ticks_ = started_ && enabled_ && !destroyed_ && objectActive_; }
    void setObjectActive(bool active) noexcept {
        objectActive_ = active;
        refreshTicks();
    }

    // The flags first: next to the table pointer, so that a tick loop's test
    // and call touch one cache line of the component.
    std::uint32_t hooks_ = 0;
    bool ticks_ = false;  // started, enabled, not destroyed, object active
    bool enabled_ = true;
    bool created_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool destroyed_ = false;
    // The object's activeInHierarchy, kept here by the object so that the
    // world's tick loops read one flag of the component instead of following
    // the pointer to its object.
    bool objectActive_ = false;
    Object* object_ = nullptr;
    const GameTime* clock_ = nullptr;  // the world's, kept at hand for the ticks
    const TypeInfo* typeInfo_ = nullptr;
    const void* typeKey_ = nullptr;
    std::vector<TaskRef> tasks_;
};

/// The hook mask of a component class, found at compile time: a hook counts
/// when the class (or a base between it and Component) declares it.
template <class T>
constexpr std::uint32_t hookMaskOf() {
    std::uint32_t mask = 0;
    if constexpr (!std::is_same_v<decltype(&T::onFrame), void (Component::*)()>) mask |= HookFrame;
    if constexpr (!std::is_same_v<decltype(&T::onPhysicsTick), void (Component::*)()>)
        mask |= HookPhysicsTick;
    if constexpr (!std::is_same_v<decltype(&T::onLateFrame), void (Component::*)()>)
        mask |= HookLateFrame;
    if constexpr (!std::is_same_v<decltype(&T::onDrawPreview), void (Component::*)(DebugDraw&)>)
        mask |= HookPreview;
    if constexpr (!std::is_same_v<decltype(&T::onTriggerEnter), void (Component::*)(Collider&)>)
        mask |= HookTrigger;
    if constexpr (!std::is_same_v<decltype(&T::onCollisionEnter), void (Component::*)(Collider&)>)
        mask |= HookCollision;
    if constexpr (requires { T::kActivityWatched; }) {
        if (T::kActivityWatched) mask |= HookActivityWatched;
    }
    return mask;
}

}  // namespace engine
