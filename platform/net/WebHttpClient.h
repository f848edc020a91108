#pragma once

#include <string>
#include <string_view>

#include "platform/net/HttpClient.h"

namespace engine {

/// The browser build's client: each request is an emscripten fetch (an
/// XMLHttpRequest underneath) that runs while frames go on; its completion
/// is posted to the main-thread queue like the native client's.
///
/// Only the page's own origin is fetched: an address on another origin, or
/// one that is not http or https, completes with a connection error and no
/// traffic. Limits: the total timeout of HttpSettings bounds the request
/// (the browser has no separate connect or low-speed limits), and a body
/// larger than maxBodyBytes ends as a data-processing error once it has
/// arrived. Redirects are the browser's.
class WebHttpClient final : public HttpClient {
public:
    explicit WebHttpClient(HttpSettings settings = {});

    void setSettings(const HttpSettings& settings) noexcept { settings_ = settings.sanitised(); }
    [[nodiscard]] const HttpSettings& settings() const noexcept { return settings_; }

    [[nodiscard]] HttpRequest get(const std::string& url, MainThreadQueue& queue,
                                  Completion done) override;

    /// True when `url`, read against the page's address, is on the page's
    /// own origin. Always false outside a page (no location to compare with).
    [[nodiscard]] static bool isSameOrigin(std::string_view url);

private:
    HttpSettings settings_;
};

}  // namespace engine
