#pragma once

#include <functional>
#include <memory>

#include "platform/core/MainThreadQueue.h"

namespace engine {

/// How the ad network's answers reach the main thread: the hand-over from
/// wherever the network works to the world's main-thread queue.
class AdDelivery {
public:
    AdDelivery() = default;
    virtual ~AdDelivery() = default;
    AdDelivery(const AdDelivery&) = delete;
    AdDelivery& operator=(const AdDelivery&) = delete;

    /// Any thread: `work` runs on the main thread, from the queue, once
    /// `delaySeconds` of real time have passed (0: at the next frame). Work
    /// with the same due time runs in the order it was handed over.
    virtual void deliverAfter(double delaySeconds, std::function<void()> work) = 0;
    /// Blocks until the work due by now has been posted to the queue, so that
    /// the next frame runs it: frame-exact answers for tests and headless runs.
    virtual void flush() = 0;
    /// Main thread: drops what has not run yet; nothing is posted to the
    /// queue once this returns, so the queue may die afterwards.
    virtual void stop() = 0;
};

/// The build's delivery: natively a worker thread that receives the answers
/// and posts them to the queue; in the web build, which has no threads, one
/// that keeps them on the main thread and posts them through the same queue.
[[nodiscard]] std::unique_ptr<AdDelivery> makeAdDelivery(MainThreadQueue& queue);

}  // namespace engine
