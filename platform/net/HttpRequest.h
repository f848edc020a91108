#pragma once

#include <memory>

#include "platform/net/HttpDelivery.h"

namespace engine {

/// The caller's handle of a request in flight. Move-only; destroying or
/// resetting it cancels the request (its completion never runs).
class HttpRequest {
public:
    HttpRequest() = default;
    explicit HttpRequest(std::shared_ptr<HttpDelivery> delivery) noexcept
        : delivery_(std::move(delivery)) {}
    HttpRequest(HttpRequest&&) noexcept = default;
    HttpRequest& operator=(HttpRequest&& other) noexcept {
        if (this != &other) {
            cancel();
            delivery_ = std::move(other.delivery_);
        }
        return *this;
    }
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;
    ~HttpRequest() { cancel(); }

    /// Drops the request: its completion will not run. Main thread.
    void cancel() noexcept {
        if (delivery_) delivery_->cancel();
        delivery_.reset();
    }
    /// Whether this handle still refers to a request.
    [[nodiscard]] bool active() const noexcept { return delivery_ != nullptr; }

private:
    std::shared_ptr<HttpDelivery> delivery_;
};

}  // namespace engine
