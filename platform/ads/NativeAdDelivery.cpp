#include "platform/ads/NativeAdDelivery.h"

namespace engine {

NativeAdDelivery::NativeAdDelivery(MainThreadQueue& queue) : queue_(queue) {
    worker_ = std::thread([this] { run(); });
}

NativeAdDelivery::~NativeAdDelivery() { stop(); }

void NativeAdDelivery::deliverAfter(double delaySeconds, std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        waiting_.add(DueWork::dueIn(delaySeconds), std::move(work));
    }
    wake_.notify_one();
}

void NativeAdDelivery::flush() {
    std::unique_lock lock(mutex_);
    const auto now = DueWork::Clock::now();
    wake_.notify_one();
    posted_.wait(lock, [&] { return stopping_ || waiting_.empty() || waiting_.earliest() > now; });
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
    posted_.notify_all();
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
        for (auto& work : waiting_.takeDue(DueWork::Clock::now())) {
            // Posting under the lock keeps the order of due work and lets
            // stop() be sure nothing is posted after it returns.
            queue_.post([live = live_, work = std::move(work)] {
                if (*live) work();
            });
        }
        posted_.notify_all();
    }
}

}  // namespace engine
