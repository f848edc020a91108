/*
 * Connects a component to its world: it switches on and off, starts and stops tasks, and runs
 * operations by name. A delayed call is an ordinary task marked with a flag, so both kinds share
 * tasks_ and the scheduler, and the flag decides which of the two stop methods ends a task. Once
 * its wait is over, the call goes through callOperation, which looks the name up in the type info.
 */
#include "platform/core/Component.h"

#include "platform/core/Object.h"
#include "platform/core/OperationArg.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"

namespace engine {

Component::~Component() = default;

World& Component::world() const noexcept { return object_->world(); }

void Component::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // The tick flag is brought up to date before the world is told; both notices need an object
    // because world() reads through object_.
    refreshTicks();
    if (object_ != nullptr) world().activityChanged();
    if (enabled && object_ != nullptr) world().componentEnabled(*this);
}

void Component::setTypeInfo(const TypeInfo* info) noexcept {
    typeInfo_ = info;
    // A null info, or one without a key, leaves the earlier key in place.
    if (info != nullptr && info->key != nullptr) typeKey_ = info->key;
}

std::string_view Component::typeName() const noexcept {
    return typeInfo_ ? std::string_view(typeInfo_->name) : std::string_view();
}

Input& Component::input() const noexcept { return world().input(); }
Random& Component::random() const noexcept { return world().random(); }

void Component::startSequence(Sequence sequence) {
    if (!alive() || object_ == nullptr) return;  // a dead behaviour starts nothing
    world().scheduler().start(*this, std::move(sequence), false);
}

void Component::stopAllSequences() {
    for (const auto& task : tasks_)
        if (!task->delayedCall) Scheduler::stop(*task);
}

void Component::cancelInvoke() {
    for (const auto& task : tasks_)
        if (task->delayedCall) Scheduler::stop(*task);
}

void Component::endAll() {
    for (const auto& task : tasks_) Scheduler::stop(*task);
    tasks_.clear();
}

namespace {
// A delayed call is a sequence that waits and then calls by name.
Sequence delayedCall(Component& owner, std::string operation, double delay) {
    co_await waitSeconds(delay);
    owner.callOperation(operation);
}
}  // namespace

// The name is looked up only when the delay ends, and an unknown one is then dropped without a
// report.
void Component::invoke(std::string_view operation, float delaySeconds) {
    if (!alive() || object_ == nullptr) return;
    world().scheduler().start(*this, delayedCall(*this, std::string(operation), delaySeconds), true);
}

bool Component::callOperation(std::string_view operation, const OperationArg& arg) {
    if (typeInfo_ == nullptr || !alive()) return false;
    const OperationInfo* op = typeInfo_->operation(operation);
    if (op == nullptr) return false;
    // A transform operation needs a live transform; a string one takes any text.
    if (op->arg == ArgKind::Object && !arg.object) return false;
    op->call(*this, arg);
    return true;
}

bool Component::callOperation(std::string_view operation) {
    return callOperation(operation, OperationArg::none());
}

}  // namespace engine
