#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Ref.h"

namespace engine {

class Component;
class World;
struct OperationArg;

/// A scene object: name, tag, active flag, transform and components.
///
/// Coordinates: +X right, +Y up, +Z forward; positive angles about +Y turn +Z
/// towards +X (seen from above: clockwise). Euler angles are degrees, applied
/// Z, then X, then Y. The world owns every object; children are kept in order
/// and an object's sibling index is its place among them.
class Object final : public Living {
public:
    Object(World& world, std::string name);
    ~Object() override;

    // --- identity -----------------------------------------------------------
    [[nodiscard]] const std::string& name() const noexcept { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    [[nodiscard]] const std::string& tag() const noexcept { return tag_; }
    /// Tag searches look at the hierarchy: a new tag counts as a change of it.
    void setTag(std::string tag);
    [[nodiscard]] bool compareTag(std::string_view tag) const noexcept { return tag_ == tag; }
    [[nodiscard]] World& world() const noexcept { return *world_; }

    // --- active flag --------------------------------------------------------
    /// The object's own flag ("shown or hidden").
    [[nodiscard]] bool activeSelf() const noexcept { return activeSelf_; }
    /// Active itself and every ancestor active.
    [[nodiscard]] bool activeInHierarchy() const noexcept { return activeInHierarchy_; }
    void setActive(bool active);

    // --- hierarchy ----------------------------------------------------------
    [[nodiscard]] Object* parent() const noexcept { return parent_; }
    [[nodiscard]] std::size_t childCount() const noexcept { return children_.size(); }
    /// Child by index, or nullptr when out of range.
    [[nodiscard]] Object* child(std::size_t index) const noexcept;
    [[nodiscard]] const std::vector<Object*>& children() const noexcept { return children_; }
    /// Index among the parent's children (or among the scene's roots).
    [[nodiscard]] int siblingIndex() const noexcept;
    void setSiblingIndex(int index);
    /// Re-parents; by default the world position, rotation and scale are kept.
    /// nullptr makes the object a root of the scene.
    void setParent(Object* newParent, bool keepWorldPose = true);
    /// A descendant by a '/'-separated path of names, or nullptr.
    [[nodiscard]] Object* find(std::string_view path) const;
    [[nodiscard]] bool isDescendantOf(const Object& other) const noexcept;
    /// Names from the root down to this object, joined with '/'.
    [[nodiscard]] std::string path() const;

    // --- transform ----------------------------------------------------------
    [[nodiscard]] glm::vec3 localPosition() const noexcept { return localPosition_; }
    void setLocalPosition(glm::vec3 p) noexcept {
        localPosition_ = p;
        localChanged(kMoved);
    }
    [[nodiscard]] glm::quat localRotation() const noexcept { return localRotation_; }
    void setLocalRotation(glm::quat q) noexcept {
        localRotation_ = glm::normalize(q);
        localChanged(kTurned);
    }
    [[nodiscard]] glm::vec3 localScale() const noexcept { return localScale_; }
    void setLocalScale(glm::vec3 s) noexcept {
        localScale_ = s;
        localChanged(kScaled);
    }
    [[nodiscard]] glm::vec3 localEulerAngles() const;
    void setLocalEulerAngles(glm::vec3 degrees);

    [[nodiscard]] glm::vec3 position() const;
    void setPosition(glm::vec3 worldPosition);
    [[nodiscard]] glm::quat rotation() const;
    void setRotation(glm::quat worldRotation);
    [[nodiscard]] glm::vec3 eulerAngles() const;
    void setEulerAngles(glm::vec3 degrees);
    /// Product of the scales down the chain (exact without rotated, skewed parents).
    [[nodiscard]] glm::vec3 lossyScale() const;
    [[nodiscard]] glm::mat4 localToWorld() const { return worldMatrix(); }
    /// Changes whenever the world pose may have changed (own or an ancestor's
    /// transform written, re-parented): equal numbers mean an equal pose.
    [[nodiscard]] std::uint64_t poseVersion() const noexcept { return poseVersion_; }
    /// Changes whenever this object's own local transform is written (not an
    /// ancestor's): equal numbers mean an equal place within the parent.
    [[nodiscard]] std::uint64_t localVersion() const noexcept { return localVersion_; }
    /// Tags the object for a world service that follows its world pose: the
    /// tag is noted in the world (World::takePoseChanges) when the pose goes
    /// stale after it was last read. 0 stops it.
    void watchPose(std::uint32_t tag) noexcept { poseWatch_ = tag; }
    [[nodiscard]] std::uint32_t poseWatch() const noexcept { return poseWatch_; }
    /// This object's frame in an ancestor's, from the local transforms in
    /// between (the ancestor's own transform left out): identity for the
    /// object itself. Unlike a quotient of world matrices, it does not change
    /// by rounding when the ancestor moves. An object that is not an ancestor
    /// gives the frame in the world.
    [[nodiscard]] glm::mat4 matrixRelativeTo(const Object& ancestor) const;
    /// The rotation part of matrixRelativeTo, as world rotations compose.
    [[nodiscard]] glm::quat rotationRelativeTo(const Object& ancestor) const;

    [[nodiscard]] glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
    [[nodiscard]] glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }
    [[nodiscard]] glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }

    /// Turns the object so that its forward axis points at target, worldUp kept up.
    void lookAt(glm::vec3 target, glm::vec3 worldUp = {0, 1, 0});
    /// Turns about an axis through its own position, in world space.
    void rotate(glm::vec3 axis, float degrees);
    /// Turns about an axis through a world point; the position orbits the point.
    void rotateAround(glm::vec3 point, glm::vec3 axis, float degrees);
    void translate(glm::vec3 worldOffset) { setPosition(position() + worldOffset); }

    // --- components ---------------------------------------------------------
    template <class T, class... Args>
    T& addComponent(Args&&... args);
    /// Adds a component made elsewhere (the scene loader, the reflection factory).
    Component& addComponent(std::unique_ptr<Component> component);

    template <class T>
    [[nodiscard]] T* getComponent() const;
    template <class T>
    [[nodiscard]] std::vector<T*> getComponents() const;
    /// This object first, then its descendants depth first; inactive ones too
    /// only when includeInactive.
    template <class T>
    [[nodiscard]] T* getComponentInChildren(bool includeInactive = false) const;
    [[nodiscard]] const std::vector<std::unique_ptr<Component>>& components() const noexcept {
        return components_;
    }

    /// Calls the named operation on every live component of this object that
    /// has it. Returns how many were called.
    int sendMessage(std::string_view operation, const OperationArg& arg);
    int sendMessage(std::string_view operation);

    // --- lifetime (world internals) -----------------------------------------
    [[nodiscard]] bool persistent() const noexcept { return persistent_; }
    [[nodiscard]] bool pendingDestroy() const noexcept { return pendingDestroy_; }

private:
    friend class World;
    friend class SceneLoader;

    void attachChild(Object* child, std::ptrdiff_t index = -1);
    void detachFromParent();
    void refreshActiveInHierarchy(bool parentActive);
    void removeDeadComponents();
    // World poses are cached: reading one computes it from the parent's
    // cached pose, as a walk up the chain would, and writing a local
    // transform marks the object and its subtree stale. The local matrix is
    // cached too, so that a child whose own transform stays put (a model
    // under a moving runner) costs one product when its parent moves. On the
    // object itself a write leaves what does not depend on it (its world
    // rotation and scale when it moves, its world position when it turns).
    void poseChanged() noexcept {
        if ((stale_ & kAllStale) != kAllStale) markPoseStale(kAllStale);
    }
    void localChanged(std::uint8_t stale = kAllStale) noexcept {
        ++localVersion_;
        stale_ |= kLocalStale;
        if ((stale_ & kAllStale) != kAllStale) markPoseStale(stale);
    }
    void markPoseStale(std::uint8_t stale) noexcept;
    [[nodiscard]] const glm::mat4& worldMatrix() const;
    [[nodiscard]] const glm::mat4& localMatrix() const;
    /// The inverse of worldMatrix(), kept for children placed in world space.
    [[nodiscard]] const glm::mat4& worldInverse() const;

    World* world_;
    std::string name_;
    std::string tag_ = "Untagged";
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;  // set when the world attaches the object
    bool persistent_ = false;
    bool pendingDestroy_ = false;
    bool attached_ = false;  // part of the live scene (not a staging copy)
    std::size_t slot_ = 0;   // index in the world's object list
    Object* parent_ = nullptr;
    std::vector<Object*> children_;
    glm::vec3 localPosition_{0.0f};
    glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale_{1.0f};
    std::vector<std::unique_ptr<Component>> components_;

    enum : std::uint8_t {
        kMatrixStale = 1,
        kPositionStale = 2,
        kRotationStale = 4,
        kScaleStale = 8,
        kInverseStale = 16,
        kAllStale = 31,       // every world value
        kLocalStale = 32,     // the local matrix, stale only when the local transform is written
        // What a write of the local position, rotation or scale makes stale on the object.
        kMoved = kMatrixStale | kPositionStale | kInverseStale,
        kTurned = kMatrixStale | kRotationStale | kInverseStale,
        kScaled = kMatrixStale | kScaleStale | kInverseStale,
    };
    mutable std::uint8_t stale_ = kAllStale | kLocalStale;
    std::uint64_t poseVersion_ = 0;
    std::uint64_t localVersion_ = 0;
    std::uint32_t poseWatch_ = 0;
    mutable glm::mat4 localMatrix_{1.0f};
    mutable glm::mat4 worldMatrix_{1.0f};
    mutable glm::mat4 worldInverse_{1.0f};
    mutable glm::vec3 worldPosition_{0.0f};
    mutable glm::quat worldRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    mutable glm::vec3 worldScale_{1.0f};
};

/// Rotation from Euler angles in degrees, applied Z, then X, then Y.
[[nodiscard]] glm::quat eulerToQuat(glm::vec3 degrees);
/// Euler angles in degrees (each 0..360) of a rotation, same order.
[[nodiscard]] glm::vec3 quatToEuler(glm::quat q);
/// Rotation whose forward axis (+Z) points along direction, up kept as close to up as possible.
[[nodiscard]] glm::quat lookRotation(glm::vec3 direction, glm::vec3 up = {0, 1, 0});

}  // namespace engine

#include "platform/core/Component.h"

namespace engine {

template <class T, class... Args>
T& Object::addComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "components derive from engine::Component");
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    component->setHooks(hookMaskOf<T>());
    component->setTypeKey(typeKey<T>());
    T& ref = *component;
    addComponent(std::unique_ptr<Component>(std::move(component)));
    return ref;
}

template <class T>
T* Object::getComponent() const {
    for (const auto& c : components_) {
        if (!c->alive()) continue;
        if (auto* typed = c->template as<T>()) return typed;
    }
    return nullptr;
}

template <class T>
std::vector<T*> Object::getComponents() const {
    std::vector<T*> found;
    for (const auto& c : components_) {
        if (!c->alive()) continue;
        if (auto* typed = c->template as<T>()) found.push_back(typed);
    }
    return found;
}

template <class T>
T* Object::getComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_ && attached_) return nullptr;
    if (T* own = getComponent<T>()) return own;
    for (Object* c : children_) {
        if (T* found = c->getComponentInChildren<T>(includeInactive)) return found;
    }
    return nullptr;
}

}  // namespace engine
