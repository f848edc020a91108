#include "apps/sim/session/FrameExactHttpClient.h"

#include <utility>

namespace race_app {

FrameExactHttpClient::~FrameExactHttpClient() { inner_.awaitTransfers(); }

engine::HttpRequest FrameExactHttpClient::get(const std::string& url, engine::MainThreadQueue&, Completion done) {
    // The completion the transfer posts only files the response under the
    // request's number; the handle still cancels it until settle() runs it.
    const std::uint64_t number = ++started_;
    return inner_.get(url, arrivals_, [this, number, done = std::move(done)](engine::HttpResponse response) mutable {
        arrived_[number] = [done = std::move(done), response = std::move(response)]() mutable {
            if (done) done(std::move(response));
        };
    });
}

void FrameExactHttpClient::settle() {
    inner_.awaitTransfers();
    arrivals_.drain();
    // Taken out first: a completion may start the next request.
    auto due = std::exchange(arrived_, {});
    for (auto& [number, completion] : due) completion();
}

}  // namespace race_app
