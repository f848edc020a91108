#include "platform/core/Scheduler.h"

#include <algorithm>

#include "platform/core/Component.h"

namespace engine {

namespace {
// Game time is a sum of float frame times: a wait of exactly the elapsed time
// must count as due despite rounding.
constexpr double kDueTolerance = 1e-7;
}  // namespace

void WaitAwaiter::await_suspend(coro::coroutine_handle<Sequence::promise_type> h) const {
    const auto& task = h.promise().state;
    // A kept sequence that nobody started is stepped by hand: it just stays suspended.
    if (task->scheduler != nullptr) task->scheduler->enqueue(task, kind, seconds);
}

Scheduler::~Scheduler() { clear(); }

void Scheduler::start(Component& owner, Sequence sequence, bool delayedCall) {
    auto handle = sequence.release();
    if (!handle) return;
    std::shared_ptr<TaskState> task = handle.promise().state;
    task->handle = handle;
    task->owner = &owner;
    task->scheduler = this;
    task->delayedCall = delayedCall;
    auto& tasks = owner.tasks_;
    tasks.erase(std::remove_if(tasks.begin(), tasks.end(),
                               [](const auto& t) { return !t->handle; }),
                tasks.end());
    tasks.push_back(task);
    resume(task);
}

void Scheduler::enqueue(const std::shared_ptr<TaskState>& task, WaitKind kind, double seconds) {
    switch (kind) {
        case WaitKind::Seconds: {
            Timed entry{now_ + seconds, order_++, task};
            if (inTimedPhase_) {
                timedDuringPhase_.push_back(std::move(entry));
            } else {
                timed_.push_back(std::move(entry));
                std::push_heap(timed_.begin(), timed_.end(), later);
            }
            break;
        }
        case WaitKind::NextFrame: nextFrame_.push_back(task); break;
        case WaitKind::EndOfFrame: endOfFrame_.push_back(task); break;
        case WaitKind::PhysicsTick: physicsTick_.push_back(task); break;
    }
}

void Scheduler::stop(TaskState& task) noexcept {
    if (!task.handle) return;
    if (task.running) {
        task.stopRequested = true;
        return;
    }
    task.handle.destroy();
    task.handle = nullptr;
}

bool Scheduler::later(const Timed& a, const Timed& b) noexcept {
    if (a.wake != b.wake) return a.wake > b.wake;
    return a.order > b.order;
}

void Scheduler::resume(const std::shared_ptr<TaskState>& task) {
    if (!task->handle) return;  // stopped while it waited
    task->running = true;
    task->handle.resume();
    task->running = false;
    if (task->handle.done() || task->stopRequested) {
        task->handle.destroy();
        task->handle = nullptr;
    }
}

void Scheduler::resumeAll(std::vector<std::shared_ptr<TaskState>>& list) {
    std::vector<std::shared_ptr<TaskState>> current;
    current.swap(list);
    for (const auto& task : current) resume(task);
}

void Scheduler::beginFrame(double now) {
    now_ = now;
    dueThisFrame_.insert(dueThisFrame_.end(), nextFrame_.begin(), nextFrame_.end());
    nextFrame_.clear();
}

void Scheduler::resumeDue() {
    resumeAll(dueThisFrame_);
    inTimedPhase_ = true;
    while (!timed_.empty() && timed_.front().wake <= now_ + kDueTolerance) {
        std::pop_heap(timed_.begin(), timed_.end(), later);
        auto task = std::move(timed_.back().task);
        timed_.pop_back();
        resume(task);
    }
    inTimedPhase_ = false;
    for (auto& entry : timedDuringPhase_) {
        timed_.push_back(std::move(entry));
        std::push_heap(timed_.begin(), timed_.end(), later);
    }
    timedDuringPhase_.clear();
}

void Scheduler::resumeEndOfFrame() { resumeAll(endOfFrame_); }

void Scheduler::resumeAfterPhysicsTick() { resumeAll(physicsTick_); }

void Scheduler::pruneStopped() {
    auto over = [](const std::shared_ptr<TaskState>& task) { return !task->handle; };
    for (auto* list : {&nextFrame_, &dueThisFrame_, &endOfFrame_, &physicsTick_})
        list->erase(std::remove_if(list->begin(), list->end(), over), list->end());
    auto timedOver = [](const Timed& t) { return !t.task->handle; };
    const auto before = timed_.size();
    timed_.erase(std::remove_if(timed_.begin(), timed_.end(), timedOver), timed_.end());
    if (timed_.size() != before) std::make_heap(timed_.begin(), timed_.end(), later);
}

std::size_t Scheduler::queued() const noexcept {
    return timed_.size() + timedDuringPhase_.size() + nextFrame_.size() + dueThisFrame_.size() + endOfFrame_.size() +
           physicsTick_.size();
}

void Scheduler::clear() noexcept {
    auto stopAll = [](auto& list, auto task) {
        for (auto& entry : list) stop(*task(entry));
        list.clear();
    };
    stopAll(timed_, [](Timed& t) { return t.task.get(); });
    stopAll(timedDuringPhase_, [](Timed& t) { return t.task.get(); });
    stopAll(nextFrame_, [](auto& t) { return t.get(); });
    stopAll(dueThisFrame_, [](auto& t) { return t.get(); });
    stopAll(endOfFrame_, [](auto& t) { return t.get(); });
    stopAll(physicsTick_, [](auto& t) { return t.get(); });
}

}  // namespace engine
