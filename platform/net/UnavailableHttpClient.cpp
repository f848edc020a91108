/*
 * Answers every request with a connection error through the usual delivery, without network
 * traffic.
 */
#include "platform/net/UnavailableHttpClient.h"

namespace engine {

HttpRequest UnavailableHttpClient::get(const std::string& /*url*/, MainThreadQueue& queue,
                                       Completion done) {
    auto delivery = std::make_shared<HttpDelivery>(queue, std::move(done));
    HttpResponse response;
    response.result = HttpResult::ConnectionError;
    response.error = "web requests are not available in this build";
    // Posted before the handle exists, yet cancelling the handle still drops the completion.
    delivery->deliver(std::move(response));
    return HttpRequest(std::move(delivery));
}

}  // namespace engine
