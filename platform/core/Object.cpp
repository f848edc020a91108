/*
 * Implements a node of the scene tree: its links to parent and children, its active state, its
 * pose and its components. Only the local pose is the source of truth; world values are caches,
 * marked stale by changes and recomputed from the parent when read. Active state flows the other
 * way, pushed down from parent to children as soon as it changes. The world is told of changes to
 * hierarchy, activity and watched poses, and its root list serves as the sibling list of objects
 * without a parent.
 */
#include "platform/core/Object.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/Lanes.h"
#include "platform/core/OperationArg.h"
#include "platform/core/World.h"

namespace engine {

namespace {

/// translate(p) * mat4_cast(q) * scale(s), composed straight from the rotation's columns.
glm::mat4 localTransform(const glm::vec3& p, const glm::quat& q, const glm::vec3& s) noexcept {
    const glm::mat3 r = glm::mat3_cast(q);
    // Scaling the rotation's columns equals multiplying by the scale on the right, so scale acts
    // first, then rotation, then translation. With no rotation, s.x = 2 and p.x = 5, the point x =
    // 1 lands at 7.
    return {glm::vec4(r[0] * s.x, 0.0f), glm::vec4(r[1] * s.y, 0.0f), glm::vec4(r[2] * s.z, 0.0f),
            glm::vec4(p, 1.0f)};
}

// Matrix products four lanes at a time: glm's operator* works entry by entry,
// and the world poses of every moved runner and its children go through them.
glm::mat4 product(const glm::mat4& a, const glm::mat4& b) noexcept {
    const lanes::Lanes column[4] = {lanes::load(a[0]), lanes::load(a[1]), lanes::load(a[2]),
                                    lanes::load(a[3])};
    glm::mat4 result;
    for (int i = 0; i < 4; ++i) {
        const glm::vec4& w = b[i];
        // Each result column is a's columns weighted by the entries of b's column, so a whole
        // column is computed at once.
        lanes::store(result[i], column[0] * w.x + column[1] * w.y + column[2] * w.z + column[3] * w.w);
    }
    return result;
}

// Treats the point as having w = 1, so the translation column is added unweighted; there is no
// perspective divide.
glm::vec3 transformPoint(const glm::mat4& m, const glm::vec3& p) noexcept {
    return lanes::vec3(lanes::load(m[0]) * p.x + lanes::load(m[1]) * p.y + lanes::load(m[2]) * p.z +
                       lanes::load(m[3]));
}

}  // namespace

Object::Object(World& world, std::string name) : world_(&world), name_(std::move(name)) {}

// Parent, children and root lists hold plain pointers, and nothing here unlinks them: an object
// must have left those lists before it is destroyed.
Object::~Object() = default;

// --- active flag ----------------------------------------------------------------

void Object::setActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    // Before the object is attached only its own flag is recorded, and neither components nor
    // world hear of it.
    if (!attached_) return;
    const bool wasActive = activeInHierarchy_;
    refreshActiveInHierarchy(parent_ == nullptr || parent_->activeInHierarchy_);
    // Runs after the whole subtree is refreshed, and once for the object that was switched.
    // Switching on an object below an inactive parent changes only its own flag and reports
    // nothing.
    if (!wasActive && activeInHierarchy_) world_->objectActivated(*this);
}

// Recomputes the state top-down, so the parent's value must be settled first. Components and
// children are visited even when this object's state did not change. The loops iterate the lists
// directly, so nothing called from them may add or remove entries of those lists.
void Object::refreshActiveInHierarchy(bool parentActive) {
    const bool wasActive = activeInHierarchy_;
    activeInHierarchy_ = parentActive && activeSelf_;
    const bool changed = activeInHierarchy_ != wasActive;
    if (changed) world_->activityChanged();
    bool watched = false;
    for (const auto& c : components_) {
        c->setObjectActive(activeInHierarchy_);
        watched = watched || (c->hooks() & HookActivityWatched) != 0;
    }
    if (changed && watched) world_->watchedActivityChanged();
    for (Object* c : children_) c->refreshActiveInHierarchy(activeInHierarchy_);
}

// --- hierarchy --------------------------------------------------------------------

Object* Object::child(std::size_t index) const noexcept {
    return index < children_.size() ? children_[index] : nullptr;
}

int Object::siblingIndex() const noexcept {
    const auto& siblings = parent_ ? parent_->children_ : world_->roots_;
    const auto it = std::find(siblings.begin(), siblings.end(), this);
    // An object missing from its list also gives 0, so 0 alone does not prove that it is first.
    return it == siblings.end() ? 0 : static_cast<int>(it - siblings.begin());
}

void Object::setSiblingIndex(int index) {
    auto& siblings = parent_ ? parent_->children_ : world_->roots_;
    const auto it = std::find(siblings.begin(), siblings.end(), this);
    if (it == siblings.end()) return;
    siblings.erase(it);
    // The index counts positions after the removal: in [A, B, C], moving A to 1 gives [B, A, C].
    // Negative values go to the front, too large ones to the end.
    const auto clamped = std::clamp<std::ptrdiff_t>(index, 0, static_cast<std::ptrdiff_t>(siblings.size()));
    siblings.insert(siblings.begin() + clamped, this);
}

// The child must already be out of its former list, as this does not check. A negative or too
// large index appends.
void Object::attachChild(Object* c, std::ptrdiff_t index) {
    c->parent_ = this;
    c->markPoseStale(kAllStale);
    world_->hierarchyChanged();
    if (index < 0 || index > static_cast<std::ptrdiff_t>(children_.size())) {
        children_.push_back(c);
    } else {
        children_.insert(children_.begin() + index, c);
    }
}

void Object::detachFromParent() {
    // The list has to be chosen before parent_ is cleared. Afterwards the object is in no list at
    // all, not even the roots, until the caller places it.
    auto& siblings = parent_ ? parent_->children_ : world_->roots_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    parent_ = nullptr;
    markPoseStale(kAllStale);
    world_->hierarchyChanged();
}

void Object::setParent(Object* newParent, bool keepWorldPose) {
    if (newParent == parent_ || newParent == this) return;
    if (newParent != nullptr && newParent->isDescendantOf(*this)) return;  // would make a cycle
    // The world pose and activity are read before unlinking, because the getters compute through
    // the current parent.
    const glm::vec3 worldPosition = position();
    const glm::quat worldRotation = rotation();
    const glm::vec3 worldScale = lossyScale();
    const bool wasActive = activeInHierarchy_;
    if (attached_) {
        detachFromParent();
    } else {
        parent_ = nullptr;
        markPoseStale(kAllStale);
        world_->hierarchyChanged();
    }
    if (newParent != nullptr) {
        newParent->attachChild(this);
    } else if (attached_) {
        world_->roots_.push_back(this);
    }
    // parent_ already names the new parent here, so the setters convert into its space. Without
    // keepWorldPose the local pose stays and the object moves along with its new parent.
    if (keepWorldPose) {
        setPosition(worldPosition);
        setRotation(worldRotation);
        // Local scale is the world scale divided by the parent's: world 2 under parent 4 gives
        // 0.5.
        const glm::vec3 parentScale = newParent ? newParent->lossyScale() : glm::vec3(1.0f);
        for (int axis = 0; axis < 3; ++axis) {
            // A parent scaled to zero on an axis leaves nothing to divide by: keep the value.
            localScale_[axis] = std::abs(parentScale[axis]) > 1e-6f
                                    ? worldScale[axis] / parentScale[axis]
                                    : worldScale[axis];
        }
        localChanged();
    }
    if (attached_) {
        // A move can change activity by itself, for example from an active parent to an inactive
        // one.
        refreshActiveInHierarchy(parent_ == nullptr || parent_->activeInHierarchy_);
        if (!wasActive && activeInHierarchy_) world_->objectActivated(*this);
    }
}

// The path starts below this object, and an empty one returns the object itself. Each step takes
// the first living child of that name and does not go back: if two children are called "A" and
// only the second has "B", "A/B" finds nothing.
Object* Object::find(std::string_view path) const {
    const Object* current = this;
    while (!path.empty() && current != nullptr) {
        const auto slash = path.find('/');
        const std::string_view step = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        const Object* next = nullptr;
        for (const Object* c : current->children_) {
            if (c->name_ == step && c->alive()) {
                next = c;
                break;
            }
        }
        current = next;
    }
    return const_cast<Object*>(current);
}

// An object is not its own descendant, which is why setParent tests for itself separately.
bool Object::isDescendantOf(const Object& other) const noexcept {
    for (const Object* p = parent_; p != nullptr; p = p->parent_)
        if (p == &other) return true;
    return false;
}

std::string Object::path() const {
    // Sized once and filled from the end: linear in the length of the path.
    std::size_t length = name_.size();
    for (const Object* p = parent_; p != nullptr; p = p->parent_) length += p->name_.size() + 1;
    // Filling with slashes puts the separators in place. For "World/Car/Wheel" the length is 15,
    // and the names are written at 10, 6 and 0.
    std::string result(length, '/');
    std::size_t end = length;
    for (const Object* o = this; o != nullptr; o = o->parent_) {
        end -= o->name_.size();
        result.replace(end, o->name_.size(), o->name_);
        if (end > 0) --end;  // the separator already in place
    }
    return result;
}

// --- transform ------------------------------------------------------------------

void Object::markPoseStale(std::uint8_t stale) noexcept {
    // A stale object's subtree is stale already (a child's pose is only ever
    // computed from its parent's), so the walk stops there.
    stale_ |= stale;
    // The version rises when the pose is marked, not when it is recomputed, so an observer
    // comparing versions notices a change before anyone reads the pose.
    ++poseVersion_;
    if (poseWatch_ != 0) world_->notePoseChange(poseWatch_);
    for (Object* c : children_) c->poseChanged();
}

// The pose getters are const but write their caches and stale bits, so two threads must not read
// poses of the same tree at once. The returned reference shows later recomputations too.
const glm::mat4& Object::localMatrix() const {
    if (stale_ & kLocalStale) {
        localMatrix_ = localTransform(localPosition_, localRotation_, localScale_);
        stale_ &= ~kLocalStale;
    }
    return localMatrix_;
}

const glm::mat4& Object::worldMatrix() const {
    if (stale_ & kMatrixStale) {
        // Climbs only as far as the nearest ancestor with a fresh matrix, and leaves every matrix
        // on the way fresh.
        worldMatrix_ = parent_ ? product(parent_->worldMatrix(), localMatrix()) : localMatrix();
        stale_ &= ~kMatrixStale;
    }
    return worldMatrix_;
}

const glm::mat4& Object::worldInverse() const {
    if (stale_ & kInverseStale) {
        // Cached because setPosition on each child uses its parent's inverse; placing many
        // children under a resting parent inverts once.
        worldInverse_ = glm::inverse(worldMatrix());
        stale_ &= ~kInverseStale;
    }
    return worldInverse_;
}

glm::vec3 Object::position() const {
    if (stale_ & kPositionStale) {
        // An object's own rotation and scale do not move its origin, so the parent's matrix is
        // enough.
        worldPosition_ = parent_ ? transformPoint(parent_->worldMatrix(), localPosition_) : localPosition_;
        stale_ &= ~kPositionStale;
    }
    return worldPosition_;
}

// Writing the pose the object already holds (a body at rest written back, a
// runner held where it stands) keeps the cached poses and the pose version:
// nothing an observer could read has changed.
void Object::setPosition(glm::vec3 worldPosition) {
    if ((stale_ & kPositionStale) == 0 && worldPosition == worldPosition_) return;  // there already
    const glm::vec3 local =
        parent_ == nullptr ? worldPosition : transformPoint(parent_->worldInverse(), worldPosition);
    if (local != localPosition_) setLocalPosition(local);
}

glm::quat Object::rotation() const {
    if (stale_ & kRotationStale) {
        // Multiplies rotations rather than reading them from the matrix, which keeps scale out;
        // normalizing stops rounding errors from growing down the chain.
        worldRotation_ = parent_ ? glm::normalize(parent_->rotation() * localRotation_) : localRotation_;
        stale_ &= ~kRotationStale;
    }
    return worldRotation_;
}

void Object::setRotation(glm::quat worldRotation) {
    if ((stale_ & kRotationStale) == 0 && worldRotation == worldRotation_) return;  // turned so already
    // World is parent times local, so local is the parent's inverse times world: 120 degrees about
    // y under a parent turned 90 gives 30.
    const glm::quat local =
        parent_ == nullptr
            ? glm::normalize(worldRotation)
            : glm::normalize(glm::inverse(parent_->rotation()) * glm::normalize(worldRotation));
    if (local == localRotation_) return;  // as in setPosition
    localRotation_ = local;
    localChanged(kTurned);
}

// Leaves out the ancestor's own pose: in A > B > C, C relative to A is B's local matrix times C's.
// If the given object is not an ancestor, the climb ends at the root and the result is the full
// world matrix.
glm::mat4 Object::matrixRelativeTo(const Object& ancestor) const {
    if (this == &ancestor) return glm::mat4(1.0f);
    if (parent_ == nullptr || parent_ == &ancestor) return localMatrix();
    return product(parent_->matrixRelativeTo(ancestor), localMatrix());
}

glm::quat Object::rotationRelativeTo(const Object& ancestor) const {
    if (this == &ancestor) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    if (parent_ == nullptr || parent_ == &ancestor) return localRotation_;
    return glm::normalize(parent_->rotationRelativeTo(ancestor) * localRotation_);
}

glm::vec3 Object::lossyScale() const {
    if (stale_ & kScaleStale) {
        // Multiplies axis by axis and ignores rotations between the levels, so under an unevenly
        // scaled, turned parent it is only an approximation.
        worldScale_ = parent_ ? parent_->lossyScale() * localScale_ : localScale_;
        stale_ &= ~kScaleStale;
    }
    return worldScale_;
}

// Angles are derived from the quaternion and may differ from those set, though the turn is the
// same: (100, 0, 0) reads back as about (80, 180, 180).
glm::vec3 Object::localEulerAngles() const { return quatToEuler(localRotation_); }
void Object::setLocalEulerAngles(glm::vec3 degrees) {
    localRotation_ = eulerToQuat(degrees);
    localChanged(kTurned);
}
glm::vec3 Object::eulerAngles() const { return quatToEuler(rotation()); }
void Object::setEulerAngles(glm::vec3 degrees) { setRotation(eulerToQuat(degrees)); }

void Object::lookAt(glm::vec3 target, glm::vec3 worldUp) {
    const glm::vec3 direction = target - position();
    if (glm::dot(direction, direction) < 1e-12f) return;  // looking at itself: keep the rotation
    setRotation(lookRotation(direction, worldUp));
}

void Object::rotate(glm::vec3 axis, float degrees) {
    if (glm::dot(axis, axis) < 1e-12f) return;
    // The turn is multiplied on the left, so the axis is in world space. Its length does not
    // matter as long as it is not near zero.
    setRotation(glm::angleAxis(glm::radians(degrees), glm::normalize(axis)) * rotation());
}

void Object::rotateAround(glm::vec3 point, glm::vec3 axis, float degrees) {
    if (glm::dot(axis, axis) < 1e-12f) return;
    const glm::quat turn = glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
    // Turns the offset from the point: around the origin, 90 degrees about y takes (1, 0, 0) to
    // (0, 0, -1). The same turn is then applied to the rotation, so the object keeps facing the
    // point as before.
    setPosition(point + turn * (position() - point));
    setRotation(turn * rotation());
}

// --- components -------------------------------------------------------------------

void Object::setTag(std::string tag) {
    if (tag == tag_) return;
    tag_ = std::move(tag);
    world_->hierarchyChanged();
}

// Takes ownership of a component that must not be null. Owner, clock and active state are set
// before the world hears of it, so the world gets a component that is ready to use. The reference
// survives growth of the list, since only the pointer moves.
Component& Object::addComponent(std::unique_ptr<Component> component) {
    Component& added = *component;
    added.object_ = this;
    added.clock_ = &world_->time();
    added.setObjectActive(activeInHierarchy_);
    components_.push_back(std::move(component));
    world_->hierarchyChanged();
    world_->componentAdded(added);
    return added;
}

int Object::sendMessage(std::string_view operation, const OperationArg& arg) {
    int called = 0;
    // A call may add or destroy components of this object: index, don't iterate.
    for (std::size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        // Counts only living components that accepted the operation. Because the size is read anew
        // each time, a component added during a call gets the message too.
        if (c->alive() && c->callOperation(operation, arg)) ++called;
    }
    return called;
}

int Object::sendMessage(std::string_view operation) { return sendMessage(operation, OperationArg::none()); }

// Drops slots whose pointer was already reset. Other loops here dereference slots without a null
// test, so emptied slots must be gone before those run; and because this shifts the rest, it must
// not run inside a sendMessage loop.
void Object::removeDeadComponents() {
    components_.erase(std::remove_if(components_.begin(), components_.end(),
                                     [](const auto& c) { return c == nullptr; }),
                      components_.end());
}

// --- rotation helpers ---------------------------------------------------------------

glm::quat eulerToQuat(glm::vec3 degrees) {
    const glm::vec3 r = glm::radians(degrees);
    const glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
    const glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
    const glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
    // The rightmost factor acts first: z, then x, then y. quatToEuler relies on this order.
    return glm::normalize(qy * qx * qz);
}

glm::vec3 quatToEuler(glm::quat q) {
    // Inverse of R = Ry * Rx * Rz: m[2][1] (row 1, column 2 in math terms) = -sin(x).
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    // Rounding can push the value just past 1, where asin would return NaN.
    const float sinX = std::clamp(-m[2][1], -1.0f, 1.0f);
    float x = std::asin(sinX);
    float y = 0.0f;
    float z = 0.0f;
    // Both atan2 pairs carry the factor cos(x), which cancels out. Within about a quarter degree
    // of 90 it is too close to zero to give reliable angles.
    if (std::abs(sinX) < 0.99999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: fold all of the turn into y.
        y = std::atan2(-m[0][2], m[0][0]);
    }
    auto wrap = [](float radians) {
        float d = glm::degrees(radians);
        d = std::fmod(d, 360.0f);
        // fmod keeps the sign, so -90 becomes 270. The next line turns values just below 360 into
        // 0, so a tiny negative angle does not read as a full turn.
        if (d < 0.0f) d += 360.0f;
        if (d >= 359.9999f) d = 0.0f;
        return d;
    };
    return {wrap(x), wrap(y), wrap(z)};
}

// The direction must not be zero, which lookAt checks beforehand. The up vector needs neither unit
// length nor a right angle to it.
glm::quat lookRotation(glm::vec3 direction, glm::vec3 up) {
    const glm::vec3 z = glm::normalize(direction);
    glm::vec3 x = glm::cross(up, z);
    if (glm::dot(x, x) < 1e-12f) {
        // Looking straight along up: any right axis perpendicular to it will do.
        x = glm::cross(glm::vec3(0, 0, 1), z);
        // The z axis fails as a helper when the direction itself runs along z; the x axis then
        // works.
        if (glm::dot(x, x) < 1e-12f) x = glm::cross(glm::vec3(1, 0, 0), z);
    }
    x = glm::normalize(x);
    // Recomputes up at right angles to the other two, giving the orthonormal columns that
    // quat_cast needs. Direction +z with up +y yields the identity.
    const glm::vec3 y = glm::cross(z, x);
    return glm::normalize(glm::quat_cast(glm::mat3(x, y, z)));
}

}  // namespace engine
