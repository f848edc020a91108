#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/core/MainThreadQueue.h"
#include "platform/net/HttpDelivery.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/HttpSettings.h"

namespace engine {

/// Plain GET requests that never block the frame loop: the transfer runs
/// elsewhere and its completion is posted to the main thread. A world service
/// (`world.setService<HttpClient>`).
class HttpClient {
public:
    using Completion = HttpDelivery::Completion;

    HttpClient() = default;
    virtual ~HttpClient() = default;
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    /// Starts a GET of `url` without extra headers; main thread only. `done`
    /// runs once on the main thread (posted to `queue`), unless the returned
    /// handle is cancelled or destroyed first, which must happen before
    /// `queue` dies if the request may still be in flight. Addresses other
    /// than http and https complete with a connection error without any
    /// network traffic.
    [[nodiscard]] virtual HttpRequest get(const std::string& url, MainThreadQueue& queue,
                                          Completion done) = 0;

    /// Main thread: blocks until every request started so far has ended
    /// (each within its own time limits) and has handed its completion to its
    /// queue, or was cancelled. A client that cannot block (the web build's)
    /// returns at once.
    virtual void awaitTransfers() {}

    /// True for an http or https address with a host and no whitespace or
    /// control characters.
    [[nodiscard]] static bool isSupportedUrl(std::string_view url) noexcept;
};

/// The build's client: libcurl natively; in the web build for now one that
/// reports a connection error for every request, so the game runs on its
/// authored values.
[[nodiscard]] std::unique_ptr<HttpClient> makeHttpClient(const HttpSettings& settings);

}  // namespace engine
