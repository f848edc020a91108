#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace engine {

/// Work posted from any thread (SDK notifications) and run on the main
/// thread at the start of the next frame, in the order it was posted.
class MainThreadQueue {
public:
    void post(std::function<void()> work);
    /// Runs what was posted before this call; work posted meanwhile waits a frame.
    void drain();
    [[nodiscard]] std::size_t size() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> pending_;
};

}  // namespace engine
