#include "platform/ads/QueuedAdDelivery.h"

namespace engine {

QueuedAdDelivery::QueuedAdDelivery(MainThreadQueue& queue)
    : queue_(queue), state_(std::make_shared<State>()) {}

QueuedAdDelivery::~QueuedAdDelivery() { stop(); }

void QueuedAdDelivery::deliverAfter(double delaySeconds, std::function<void()> work) {
    std::lock_guard lock(state_->mutex);
    if (state_->stopped) return;
    state_->waiting.add(DueWork::dueIn(delaySeconds), std::move(work));
    if (!state_->pumpPosted) postPump(state_, queue_);
}

void QueuedAdDelivery::stop() {
    std::lock_guard lock(state_->mutex);
    state_->stopped = true;
    state_->waiting.clear();
}

// Called with the lock held.
void QueuedAdDelivery::postPump(const std::shared_ptr<State>& state, MainThreadQueue& queue) {
    state->pumpPosted = true;
    // The pump holds the state, not the delivery: a pump still queued after
    // the delivery is gone finds it stopped. The queue must outlive it only
    // while the delivery runs (stop() is called before the queue dies).
    queue.post([state, &queue] { pump(state, queue); });
}

void QueuedAdDelivery::pump(const std::shared_ptr<State>& state, MainThreadQueue& queue) {
    std::vector<std::function<void()>> due;
    {
        std::lock_guard lock(state->mutex);
        state->pumpPosted = false;
        if (state->stopped) return;
        due = state->waiting.takeDue(DueWork::Clock::now());
    }
    // Work handed over while these run waits for the next frame's pump.
    for (auto& work : due) {
        {
            std::lock_guard lock(state->mutex);
            if (state->stopped) return;
        }
        work();
    }
    std::lock_guard lock(state->mutex);
    if (!state->stopped && !state->waiting.empty() && !state->pumpPosted) postPump(state, queue);
}

}  // namespace engine
