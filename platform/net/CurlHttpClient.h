#pragma once

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "platform/net/HttpClient.h"

namespace engine {

/// The native client: each request is a libcurl transfer on a worker thread
/// of its own, bounded by the client's HttpSettings (connect timeout, total
/// timeout, low-speed abort, body size), following redirects to http and
/// https addresses only.
class CurlHttpClient final : public HttpClient {
public:
    explicit CurlHttpClient(HttpSettings settings = {});
    /// Aborts the transfers still running and waits for their workers.
    ~CurlHttpClient() override;

    /// Limits for requests started from now on.
    void setSettings(const HttpSettings& settings) noexcept { settings_ = settings.sanitised(); }
    [[nodiscard]] const HttpSettings& settings() const noexcept { return settings_; }

    [[nodiscard]] HttpRequest get(const std::string& url, MainThreadQueue& queue,
                                  Completion done) override;
    /// Joins every transfer's worker.
    void awaitTransfers() override;

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };

    void joinFinishedWorkers();

    HttpSettings settings_;
    std::shared_ptr<std::atomic<bool>> stopping_ = std::make_shared<std::atomic<bool>>(false);
    std::vector<Worker> workers_;
};

}  // namespace engine
