#include "platform/net/HttpDelivery.h"

#include <utility>

namespace engine {

HttpDelivery::HttpDelivery(MainThreadQueue& queue, Completion done)
    : queue_(&queue), done_(std::move(done)) {}

void HttpDelivery::deliver(HttpResponse response) {
    std::lock_guard lock(mutex_);
    if (queue_ == nullptr || cancelled_.load()) return;
    queue_->post([self = shared_from_this(), done = std::move(done_),
                  response = std::move(response)]() mutable {
        if (!self->cancelled() && done) done(std::move(response));
    });
    queue_ = nullptr;
}

void HttpDelivery::cancel() noexcept {
    cancelled_.store(true);
    // Waits for a deliver() in progress on the worker, so that the queue is
    // not touched after this returns.
    std::lock_guard lock(mutex_);
    queue_ = nullptr;
}

}  // namespace engine
