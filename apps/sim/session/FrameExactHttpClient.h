#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "platform/core/MainThreadQueue.h"
#include "platform/net/HttpClient.h"

namespace race_app {

/// A web client for headless runs that play the same every time: it hands
/// completions over only between frames, at settle(), so that how fast a
/// server answers changes nothing but the real time a run takes. Requests go
/// through `inner`; their completions are held here instead of being posted
/// to the caller's queue by whatever thread carried the transfer.
class FrameExactHttpClient final : public engine::HttpClient {
public:
    explicit FrameExactHttpClient(engine::HttpClient& inner) : inner_(inner) {}
    /// Waits for the transfers still running, so that none posts here afterwards.
    ~FrameExactHttpClient() override;

    [[nodiscard]] engine::HttpRequest get(const std::string& url, engine::MainThreadQueue& queue,
                                          Completion done) override;
    void awaitTransfers() override { inner_.awaitTransfers(); }

    /// Main thread, between frames: waits (in real time, within each
    /// request's own limits) for every request in flight, then runs the
    /// completions of those not cancelled, in the order they were started.
    void settle();

private:
    engine::HttpClient& inner_;
    /// Where the transfers post; drained by settle() only.
    engine::MainThreadQueue arrivals_;
    std::uint64_t started_ = 0;
    std::map<std::uint64_t, std::function<void()>> arrived_;
};

}  // namespace race_app
