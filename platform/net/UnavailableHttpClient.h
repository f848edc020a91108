#pragma once

#include "platform/net/HttpClient.h"

namespace engine {

/// A client for builds without a network layer yet: every request completes,
/// at the next frame, with a connection error.
class UnavailableHttpClient final : public HttpClient {
public:
    [[nodiscard]] HttpRequest get(const std::string& url, MainThreadQueue& queue,
                                  Completion done) override;
};

}  // namespace engine
