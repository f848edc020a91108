#include "platform/ads/NativeAdDelivery.h"

namespace engine {

NativeAdDelivery::NativeAdDelivery(MainThreadQueue& queue) : queue_(queue) {
    worker_ = std::thread([this] { run(); });
}

NativeAdDelivery::~NativeAdDelivery() { stop(); }

void NativeAdDelivery::deliverAfter(double delaySeconds, std::function<void()> work) {
    bool earliest = false;
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        if (delaySeconds <= 0.0) {
            // Due now: the handing thread posts it, after whatever fell due
            // before it, at a place in the queue that does not depend on
            // when the worker would wake.
            postDue();
            post(std::move(work));
            return;
        }
        const auto due = DueWork::dueIn(delaySeconds);
        // The worker sleeps until the earliest due time: only work due
        // before that needs to wake it.
        earliest = waiting_.empty() || due < waiting_.earliest();
        waiting_.add(due, std::move(work));
    }
    if (earliest) wake_.notify_one();
}

void NativeAdDelivery::flush() {
    // The caller posts what is due itself: a flush never waits for the
    // worker, and one with nothing due costs a lock and no wake-up.
    std::lock_guard lock(mutex_);
    if (!stopping_) postDue();
}

void NativeAdDelivery::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        waiting_.clear();
        // Read on the main thread only, where posted work runs and stop() is called.
        *live_ = false;
    }
    wake_.notify_one();
    if (worker_.joinable()) worker_.join();
}

void NativeAdDelivery::run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (waiting_.empty()) {
            wake_.wait(lock);
            continue;
        }
        const auto earliest = waiting_.earliest();
        if (DueWork::Clock::now() < earliest) {
            wake_.wait_until(lock, earliest);
            continue;
        }
        postDue();
    }
}

void NativeAdDelivery::postDue() {
    for (auto& work : waiting_.takeDue(DueWork::Clock::now())) post(std::move(work));
}

void NativeAdDelivery::post(std::function<void()> work) {
    // Posting under the lock keeps the order of due work (whichever thread
    // posts it) and lets stop() be sure nothing is posted after it returns.
    queue_.post([live = live_, work = std::move(work)] {
        if (*live) work();
    });
}

}  // namespace engine
