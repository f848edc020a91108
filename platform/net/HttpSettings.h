#pragma once

#include <chrono>
#include <cstddef>

namespace engine {

/// Limits of every web request, so that no server can hold a request for
/// ever or fill the memory. A program may override them; tests make them
/// small. A limit that is not positive takes its default.
struct HttpSettings {
    /// Time allowed to establish the connection (name lookup included).
    std::chrono::milliseconds connectTimeout{10'000};
    /// Time allowed for the whole request, from start to the last byte.
    std::chrono::milliseconds totalTimeout{30'000};
    /// A transfer slower than this many bytes per second ...
    long lowSpeedBytesPerSecond = 64;
    /// ... for this long is aborted as too slow.
    std::chrono::seconds lowSpeedTime{10};
    /// Largest response body taken; a larger one ends as a data-processing error.
    std::size_t maxBodyBytes = 1u << 20;
    /// Redirects followed (to http and https addresses only).
    long maxRedirects = 5;

    /// These settings with every non-positive limit replaced by its default.
    [[nodiscard]] HttpSettings sanitised() const noexcept {
        const HttpSettings defaults;
        HttpSettings s = *this;
        if (s.connectTimeout.count() <= 0) s.connectTimeout = defaults.connectTimeout;
        if (s.totalTimeout.count() <= 0) s.totalTimeout = defaults.totalTimeout;
        if (s.lowSpeedBytesPerSecond <= 0) s.lowSpeedBytesPerSecond = defaults.lowSpeedBytesPerSecond;
        if (s.lowSpeedTime.count() <= 0) s.lowSpeedTime = defaults.lowSpeedTime;
        if (s.maxBodyBytes == 0) s.maxBodyBytes = defaults.maxBodyBytes;
        if (s.maxRedirects < 0) s.maxRedirects = defaults.maxRedirects;
        return s;
    }
};

}  // namespace engine
