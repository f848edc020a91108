#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/ads/AdDelivery.h"
#include "platform/ads/DueWork.h"

namespace engine {

/// Native delivery: a worker thread receives the network's timed answers when
/// they are due, as an SDK's own threads would, and posts each to the
/// main-thread queue; an answer due at once is posted by the thread that
/// hands it over, so the worker sleeps until a timed answer falls due and
/// the queue's order does not hang on when it wakes. Not part of the web build.
class NativeAdDelivery final : public AdDelivery {
public:
    explicit NativeAdDelivery(MainThreadQueue& queue);
    ~NativeAdDelivery() override;

    void deliverAfter(double delaySeconds, std::function<void()> work) override;
    void flush() override;
    void stop() override;

private:
    void run();
    /// Posts the work due by now to the queue; with the lock held.
    void postDue();
    /// Posts one piece of work, dropped if it runs after stop(); with the lock held.
    void post(std::function<void()> work);

    MainThreadQueue& queue_;
    std::mutex mutex_;
    std::condition_variable wake_;
    DueWork waiting_;
    bool stopping_ = false;
    /// Cleared by stop(): work already posted but not yet run is dropped.
    std::shared_ptr<bool> live_ = std::make_shared<bool>(true);
    std::thread worker_;
};

}  // namespace engine
