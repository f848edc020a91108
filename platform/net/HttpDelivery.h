#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/core/MainThreadQueue.h"
#include "platform/net/HttpResponse.h"

namespace engine {

/// The hand-over of one request's completion from the thread that carried the
/// transfer to the main thread. Shared by the client's worker and the caller's
/// HttpRequest handle.
class HttpDelivery : public std::enable_shared_from_this<HttpDelivery> {
public:
    using Completion = std::function<void(HttpResponse)>;

    HttpDelivery(MainThreadQueue& queue, Completion done);

    /// Any thread: posts the completion to the main-thread queue, once. Does
    /// nothing after cancel(); a completion posted but not yet run when the
    /// request is cancelled is dropped on the main thread.
    void deliver(HttpResponse response);
    /// Main thread: no completion will run, and nothing is posted to the
    /// queue once this returns (so the queue may die afterwards).
    void cancel() noexcept;
    /// Any thread: whether the request was cancelled; transfers poll it to stop early.
    [[nodiscard]] bool cancelled() const noexcept { return cancelled_.load(); }

private:
    std::mutex mutex_;
    MainThreadQueue* queue_;  ///< null once delivered or cancelled
    Completion done_;
    std::atomic<bool> cancelled_{false};
};

}  // namespace engine
