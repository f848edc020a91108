#pragma once

#include <memory>
#include <mutex>

#include "platform/ads/AdDelivery.h"
#include "platform/ads/DueWork.h"

namespace engine {

/// Delivery without threads (the web build, deterministic tests): waiting
/// work stays on the main thread; one pump posted to the queue runs what is
/// due at each frame and posts itself again while work waits.
class QueuedAdDelivery final : public AdDelivery {
public:
    explicit QueuedAdDelivery(MainThreadQueue& queue);
    ~QueuedAdDelivery() override;

    void deliverAfter(double delaySeconds, std::function<void()> work) override;
    /// Nothing to wait for: due work is run by the pump already in the queue.
    void flush() override {}
    void stop() override;

private:
    struct State {
        std::mutex mutex;
        DueWork waiting;
        bool pumpPosted = false;
        bool stopped = false;
    };

    static void pump(const std::shared_ptr<State>& state, MainThreadQueue& queue);
    static void postPump(const std::shared_ptr<State>& state, MainThreadQueue& queue);

    MainThreadQueue& queue_;
    std::shared_ptr<State> state_;
};

}  // namespace engine
