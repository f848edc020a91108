#include "apps/web/PoseInterpolator.h"

#include "platform/core/Object.h"
#include "platform/core/World.h"

namespace race_web {

void PoseInterpolator::capture(const engine::World& world) {
    previous_.swap(latest_);
    previousHierarchy_ = latestHierarchy_;
    latest_.clear();
    for (engine::Object* root : world.roots()) note(*root, latest_);
    latestHierarchy_ = world.hierarchyVersion();
}

void PoseInterpolator::clear() {
    previous_.clear();
    latest_.clear();
}

void PoseInterpolator::note(engine::Object& object, std::vector<Place>& out) {
    out.push_back({&object, object.localVersion(), object.localPosition()});
    for (engine::Object* child : object.children()) note(*child, out);
}

void PoseInterpolator::apply(double blend) {
    moved_.clear();
    // The same hierarchy at both steps: the lists hold the same objects in
    // the same order. Otherwise (a runner removed, the crown handed on) this
    // one picture shows the last step as it is.
    if (previous_.size() != latest_.size() || previousHierarchy_ != latestHierarchy_ || blend >= 1.0) return;
    const float t = static_cast<float>(blend < 0.0 ? 0.0 : blend);
    for (std::size_t i = 0; i < latest_.size(); ++i) {
        const Place& before = previous_[i];
        const Place& after = latest_[i];
        // Written since the step (by the page, between frames): as it is.
        if (before.object != after.object || after.object->localVersion() != after.version) continue;
        if (before.position == after.position) continue;
        moved_.emplace_back(i, after.position);
        after.object->setLocalPosition(glm::mix(before.position, after.position, t));
    }
}

void PoseInterpolator::restore() {
    for (const auto& [index, position] : moved_) {
        Place& place = latest_[index];
        place.object->setLocalPosition(position);
        place.version = place.object->localVersion();
    }
    moved_.clear();
}

}  // namespace race_web
