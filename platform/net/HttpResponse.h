#pragma once

#include <string>
#include <string_view>

namespace engine {

/// How a web request ended.
enum class HttpResult {
    InProgress,           ///< not completed yet (never delivered)
    Success,              ///< a response with a status below 400 arrived whole
    ConnectionError,      ///< no response: refused, unresolved, timed out, too slow, cut off
    ProtocolError,        ///< a response arrived whole with an error status (400 and up)
    DataProcessingError,  ///< a response arrived but its body could not be taken (too large)
};

/// The name of a result class, for messages.
[[nodiscard]] constexpr std::string_view toString(HttpResult result) noexcept {
    switch (result) {
        case HttpResult::InProgress: return "in progress";
        case HttpResult::Success: return "success";
        case HttpResult::ConnectionError: return "connection error";
        case HttpResult::ProtocolError: return "protocol error";
        case HttpResult::DataProcessingError: return "data-processing error";
    }
    return "unknown";
}

/// The completion of a web request.
struct HttpResponse {
    HttpResult result = HttpResult::InProgress;
    long status = 0;     ///< HTTP status code; 0 when no response arrived
    std::string body;    ///< the response body as received (bytes); empty on a connection error
    std::string error;   ///< what went wrong, for the log; empty on success
};

}  // namespace engine
