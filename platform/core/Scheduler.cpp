/*
 * Runs coroutines slice by slice. start resumes one to its first wait, the awaiter passes it to
 * enqueue, and a later call for that point of the frame resumes it again. Wait lists and the
 * owning component share counted TaskState records, so a sequence may end while still queued;
 * resume then finds an empty handle and skips it. beginFrame must come before resumeDue, because
 * it sets the time that timed waits are compared with and makes the next-frame waits due.
 */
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
    TaskRef task = handle.promise().state;
    task->handle = handle;
    task->owner = &owner;
    task->scheduler = this;
    task->delayedCall = delayedCall;
    auto& tasks = owner.tasks_;
    // Ended sequences leave the owner's list here, so that it does not grow with each start.
    tasks.erase(std::remove_if(tasks.begin(), tasks.end(),
                               [](const auto& t) { return !t->handle; }),
                tasks.end());
    // The owner gets its ref before the body runs; the local ref keeps the state alive through the
    // resume whatever happens to that list.
    tasks.push_back(task);
    resume(task);
}

void Scheduler::enqueue(const TaskRef& task, WaitKind kind, double seconds) {
    switch (kind) {
        case WaitKind::Seconds: {
            // Wake times count from the frame's now_, so equal waits made in one frame tie, and
            // order_ resumes them first come, first served.
            Timed entry{now_ + seconds, order_++, task};
            if (seconds == 0.0) {
                zeroWaits_.push_back(std::move(entry));
            } else if (inTimedPhase_) {
                // Held back until the phase ends: with now_ at 2.0, a wait of 0.00000005 s is
                // already within the tolerance and would be resumed again in the same phase.
                timedDuringPhase_.push_back(std::move(entry));
            } else {
                timed_.push_back(std::move(entry));
                std::push_heap(timed_.begin(), timed_.end(), later);
            }
            break;
        }
        case WaitKind::NextFrame: nextFrame_.waiting.push_back(task); break;
        case WaitKind::EndOfFrame: endOfFrame_.waiting.push_back(task); break;
        case WaitKind::PhysicsTick: physicsTick_.waiting.push_back(task); break;
    }
}

void Scheduler::stop(TaskState& task) noexcept {
    if (!task.handle) return;
    // A coroutine may not be destroyed while it executes, so the request is noted and resume
    // destroys the frame once it has suspended.
    if (task.running) {
        task.stopRequested = true;
        return;
    }
    task.handle.destroy();
    task.handle = nullptr;
}

// The standard heap functions keep the largest element in front; this reversed order puts the
// earliest there. Of two waits with wake 1.5 and orders 3 and 7, order 3 comes out first.
bool Scheduler::later(const Timed& a, const Timed& b) noexcept {
    if (a.wake != b.wake) return a.wake > b.wake;
    return a.order > b.order;
}

void Scheduler::resume(const TaskRef& task) {
    if (!task->handle) return;  // stopped while it waited
    task->running = true;
    task->handle.resume();
    task->running = false;
    // A sequence stopped during its own run may have queued a new wait already; that entry later
    // finds the empty handle.
    if (task->handle.done() || task->stopRequested) {
        task->handle.destroy();
        task->handle = nullptr;
    }
}

void Scheduler::WaitList::resumeAll() {
    if (!running.empty()) {
        // Resumed again from inside its own resuming: a list of its own.
        std::vector<TaskRef> current;
        current.swap(waiting);
        for (const auto& task : current) resume(task);
        return;
    }
    // After the swap, waits made by the loop go to the emptied waiting list, so the vector being
    // walked does not change under it.
    running.swap(waiting);
    for (const auto& task : running) resume(task);
    running.clear();
}

void Scheduler::beginFrame(double now) {
    now_ = now;
    auto& due = dueThisFrame_.waiting;
    // Entries remain here only if resumeDue has not run since the last beginFrame; they stay ahead
    // of the newer ones.
    if (due.empty()) {
        due.swap(nextFrame_.waiting);
    } else {
        due.insert(due.end(), std::make_move_iterator(nextFrame_.waiting.begin()),
                   std::make_move_iterator(nextFrame_.waiting.end()));
        nextFrame_.waiting.clear();
    }
}

void Scheduler::resumeDue() {
    dueThisFrame_.resumeAll();
    inTimedPhase_ = true;
    resumeTimed();
    inTimedPhase_ = false;
    for (auto& entry : timedDuringPhase_) {
        timed_.push_back(std::move(entry));
        std::push_heap(timed_.begin(), timed_.end(), later);
    }
    timedDuringPhase_.clear();
}

void Scheduler::resumeTimed() {
    // Every zero wait queued before this phase is due; the ones queued while
    // it runs go to the emptied queue and wait for the next frame.
    zeroWaitsRunning_.swap(zeroWaits_);
    std::size_t zero = 0;
    for (;;) {
        const bool heapDue = !timed_.empty() && timed_.front().wake <= now_ + kDueTolerance;
        const bool zeroDue = zero < zeroWaitsRunning_.size();
        if (!heapDue && !zeroDue) break;
        // Merges two sorted sources: a zero wait with wake 3.0 lets a heap entry with wake 2.99 go
        // first, and equal wakes go by order.
        if (zeroDue && (!heapDue || !later(zeroWaitsRunning_[zero], timed_.front()))) {
            resume(zeroWaitsRunning_[zero++].task);
            continue;
        }
        std::pop_heap(timed_.begin(), timed_.end(), later);
        auto task = std::move(timed_.back().task);
        timed_.pop_back();
        resume(task);
    }
    zeroWaitsRunning_.clear();
}

void Scheduler::resumeEndOfFrame() { endOfFrame_.resumeAll(); }

void Scheduler::resumeAfterPhysicsTick() { physicsTick_.resumeAll(); }

void Scheduler::pruneStopped() {
    auto over = [](const TaskRef& task) { return !task->handle; };
    for (auto* list : {&nextFrame_, &dueThisFrame_, &endOfFrame_, &physicsTick_})
        list->waiting.erase(std::remove_if(list->waiting.begin(), list->waiting.end(), over),
                            list->waiting.end());
    auto timedOver = [](const Timed& t) { return !t.task->handle; };
    zeroWaits_.erase(std::remove_if(zeroWaits_.begin(), zeroWaits_.end(), timedOver),
                     zeroWaits_.end());
    const auto before = timed_.size();
    timed_.erase(std::remove_if(timed_.begin(), timed_.end(), timedOver), timed_.end());
    // Erasing keeps the zero queue sorted but can break the heap's parent and child order, so the
    // heap is rebuilt.
    if (timed_.size() != before) std::make_heap(timed_.begin(), timed_.end(), later);
}

std::size_t Scheduler::queued() const noexcept {
    return timed_.size() + timedDuringPhase_.size() + zeroWaits_.size() +
           nextFrame_.waiting.size() + dueThisFrame_.waiting.size() +
           endOfFrame_.waiting.size() + physicsTick_.waiting.size();
}

void Scheduler::clear() noexcept {
    auto stopAll = [](auto& list, auto task) {
        for (auto& entry : list) stop(*task(entry));
        list.clear();
    };
    const auto timedTask = [](Timed& t) { return t.task.get(); };
    const auto listTask = [](TaskRef& t) { return t.get(); };
    stopAll(timed_, timedTask);
    stopAll(timedDuringPhase_, timedTask);
    stopAll(zeroWaits_, timedTask);
    stopAll(zeroWaitsRunning_, timedTask);
    for (auto* list : {&nextFrame_, &dueThisFrame_, &endOfFrame_, &physicsTick_}) {
        stopAll(list->waiting, listTask);
        stopAll(list->running, listTask);
    }
}

}  // namespace engine
