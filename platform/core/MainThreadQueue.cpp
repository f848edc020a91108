/*
 * Hands work from posting threads to the draining one through a vector guarded by a mutex.
 */
#include "platform/core/MainThreadQueue.h"

namespace engine {

void MainThreadQueue::post(std::function<void()> work) {
    std::lock_guard lock(mutex_);
    pending_.push_back(std::move(work));
}

void MainThreadQueue::drain() {
    std::vector<std::function<void()>> ready;
    {
        std::lock_guard lock(mutex_);
        ready.swap(pending_);
    }
    // The work runs unlocked, so it can call post() without deadlock.
    for (auto& work : ready) work();
}

std::size_t MainThreadQueue::size() const {
    std::lock_guard lock(mutex_);
    return pending_.size();
}

}  // namespace engine
